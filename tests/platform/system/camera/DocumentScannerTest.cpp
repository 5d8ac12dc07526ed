#include "system/camera/DocumentScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "TestRuntime.h"
#include "runtime/BackgroundPool.h"

using namespace velmarin;
using platform::DocumentScanner;

namespace {
// What a presentation heard, in order.
struct Heard {
    std::vector<std::string> events;
    ui::Rgba8Image page;

    DocumentScanner::Handlers handlers() {
        return {
            .onScan = [this](ui::Rgba8Image p) { events.push_back("scan"); page = std::move(p); },
            .onCancel = [this] { events.push_back("cancel"); },
            .onFail = [this](Error e) { events.push_back("fail " + e.code); },
        };
    }
};

std::vector<std::uint8_t> photo(int w, int h) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 90), out;
    for (std::size_t alpha = 3; alpha < rgba.size(); alpha += 4) rgba[alpha] = 255;
    stbi_write_png_to_func([](void* sink, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(sink);
        bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    }, &out, w, h, 4, rgba.data(), 4 * w);
    return out;
}
}  // namespace

// A photo's bytes are decoded off the main actor; the page comes back on it. A file that is no readable
// photo is refused with the decoder's reason and the presentation waits for another.
TEST(PhotoDocumentScanner, DecodesThePhotoForTheOpenPresentation) {
    velmarin::testing::TestRuntime rt;
    platform::PhotoDocumentScanner scanner;
    EXPECT_TRUE(scanner.isSupported());
    EXPECT_EQ(scanner.input(), DocumentScanner::Input::photoFile);

    Heard good;
    std::vector<std::string> refusals;
    auto refused = [&](Error e) { refusals.push_back(e.code); };
    scanner.present(good.handlers(), {});
    scanner.receive({'n', 'o', 't', ' ', 'a', ' ', 'p', 'h', 'o', 't', 'o'}, refused);
    ASSERT_TRUE(rt.runUntil([&] { return !refusals.empty(); }));
    EXPECT_EQ(refusals, std::vector<std::string>{"format"});
    EXPECT_TRUE(good.events.empty());
    EXPECT_TRUE(scanner.isPresented()) << "a refused file leaves the presentation open";
    EXPECT_EQ(platform::PhotoDocumentScanner::refusalText(Error{"format", ""}), "Tệp này không phải ảnh PNG hay JPEG.");
    // A picture past the decode budget is too large, not damaged.
    EXPECT_EQ(platform::PhotoDocumentScanner::refusalText(Error{"pixels", ""}), "Ảnh có quá nhiều điểm ảnh — hãy chọn ảnh nhỏ hơn.");

    scanner.receive(photo(6, 4), refused);
    ASSERT_TRUE(rt.runUntil([&] { return !good.events.empty(); }));
    EXPECT_FALSE(scanner.isPresented());
    EXPECT_EQ(good.events, std::vector<std::string>{"scan"});
    EXPECT_EQ(good.page.width, 6);
    EXPECT_EQ(good.page.pixel(5, 3)[0], 90);
    EXPECT_EQ(refusals.size(), 1u);

    Heard cancelled;
    scanner.present(cancelled.handlers(), {});
    scanner.cancel();
    rt.runUntilIdle();
    EXPECT_EQ(cancelled.events, std::vector<std::string>{"cancel"});
    scanner.receive(photo(2, 2), refused);  // nothing open: ignored
    rt.runUntilIdle();
    EXPECT_EQ(cancelled.events.size(), 1u);
}

// A photo whose page the presentation does not accept (no answer sheet in it) is refused as showing no
// sheet: nothing is handed over, the learner is told why, and the presentation waits for another.
TEST(PhotoDocumentScanner, APageThePresentationDoesNotAcceptIsRefused) {
    velmarin::testing::TestRuntime rt;
    platform::PhotoDocumentScanner scanner;
    Heard heard;
    auto handlers = heard.handlers();
    handlers.accepts = [](const ui::Rgba8Image& page) { return page.width > 5; };
    scanner.present(std::move(handlers), {});
    std::vector<std::string> refusals;
    scanner.receive(photo(4, 4), [&](Error e) { refusals.push_back(e.code); });
    ASSERT_TRUE(rt.runUntil([&] { return !refusals.empty(); }));
    EXPECT_EQ(refusals, std::vector<std::string>{"no-sheet"});
    EXPECT_TRUE(heard.events.empty());
    EXPECT_TRUE(scanner.isPresented());
    EXPECT_EQ(platform::PhotoDocumentScanner::refusalText(Error{"no-sheet", ""}),
              "Không tìm thấy phiếu trả lời của bài thi này trong ảnh — hãy chụp cả tờ phiếu, trên nền tối hơn phiếu.");

    scanner.receive(photo(6, 4), [&](Error e) { refusals.push_back(e.code); });
    ASSERT_TRUE(rt.runUntil([&] { return !heard.events.empty(); }));
    EXPECT_EQ(heard.events, std::vector<std::string>{"scan"});
    EXPECT_EQ(heard.page.width, 6);
    EXPECT_EQ(refusals.size(), 1u);
}

// A screen that went away (its token cancelled) hears nothing, whenever the page arrives; a newer
// presentation replaces an older one.
TEST(PhotoDocumentScanner, GoneOrReplacedPresentationsHearNothing) {
    velmarin::testing::TestRuntime rt;
    platform::PhotoDocumentScanner scanner;
    Heard gone, older, newer;
    runtime::CancellationToken screen;
    scanner.present(gone.handlers(), screen);
    scanner.receive(photo(3, 3), {});
    screen.cancel();  // while the photo is being decoded
    // Whether the decode had begun or not, once the pool is done nothing is left to arrive.
    while (!runtime::BackgroundPool::shared().idle()) std::this_thread::yield();
    rt.runUntilIdle();
    EXPECT_TRUE(gone.events.empty());

    // A photo chosen for the older presentation does not reach the newer one.
    scanner.present(older.handlers(), {});
    scanner.receive(photo(3, 3), {});
    scanner.present(newer.handlers(), {});
    while (!runtime::BackgroundPool::shared().idle()) std::this_thread::yield();
    rt.runUntilIdle();
    EXPECT_TRUE(scanner.isPresented());
    scanner.cancel();
    rt.runUntilIdle();
    EXPECT_TRUE(older.events.empty());
    EXPECT_EQ(newer.events, std::vector<std::string>{"cancel"});
}

TEST(DocumentScanner, ProgramsScannerIsUnsupportedUntilOneIsInstalled) {
    velmarin::testing::TestRuntime rt;
    EXPECT_FALSE(DocumentScanner::shared().isSupported());
    auto fake = std::make_shared<platform::FakeDocumentScanner>();
    DocumentScanner::install(fake);
    EXPECT_TRUE(DocumentScanner::shared().isSupported());
    DocumentScanner::install(nullptr);
    EXPECT_FALSE(DocumentScanner::shared().isSupported());

    Heard heard;
    DocumentScanner::unsupported()->present(heard.handlers(), {});
    rt.runUntilIdle();
    EXPECT_EQ(heard.events, std::vector<std::string>{"fail unsupported"});
}
