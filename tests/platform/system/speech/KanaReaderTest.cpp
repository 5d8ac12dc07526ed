#include "system/speech/KanaReader.h"

#include <gtest/gtest.h>

using velmarin::platform::speech::KanaReader;

TEST(KanaReader, SpeaksKanjiTextAsPronounced) {
    auto reader = KanaReader::open();
    ASSERT_TRUE(reader) << reader.error().message;
    struct Case { const char *text, *spoken; };
    const Case cases[] = {
        {"私は学生です。", "ワタシワガクセイデス。"},  // the particle は as ワ, punctuation kept
        {"東京へ行く", "トーキョーエイク"},
        {"3時 ABC\n本", "3ジ ABC\nホン"},           // unknown words as written, spaces and breaks kept
        {"毎日", "マイニチ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ((*reader)->speakable(c.text), c.spoken);
    }
}

// A card's own kana is already its reading: はし stays はし rather than becoming a particle pair.
TEST(KanaReader, KanaIsLeftAsWritten) {
    auto reader = KanaReader::open();
    ASSERT_TRUE(reader) << reader.error().message;
    for (const char* text : {"はし", "にっぽん", "コーヒー", "がっこう", "", "abc"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ((*reader)->speakable(text), text);
    }
    EXPECT_TRUE(KanaReader::containsKanji("お箸"));
    EXPECT_TRUE(KanaReader::containsKanji("人々"));
    EXPECT_FALSE(KanaReader::containsKanji("ひとびと・ー"));
    EXPECT_FALSE(KanaReader::containsKanji("\xE6\x97"));  // a cut-off kanji is no kanji
}

TEST(KanaReader, MissingDictionaryIsAnError) {
    auto reader = KanaReader::open("/nonexistent/dictionary");
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error().code, "speech");
}
