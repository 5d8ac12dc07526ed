/*
 * Tests how intents are run from command-line arguments, using two test intents: CountIntent takes
 * a text and an integer parameter and prints a dialog and a value, and OpenIntent takes no
 * parameters and returns only a URL. run() builds a fresh registry for each call, captures stdout
 * and stderr in string streams, and passes an opener callback that either records the URL or
 * fails. The global performed records what CountIntent was last run with. Exit status is expected
 * to be 0 on success, 2 for refused input and 1 when the opener fails.
 */
#include "system/intents/IntentCommand.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

using namespace velmarin;
using namespace velmarin::intents;

namespace {

// An intent of each parameter type, recording what it was run with.
struct Performed {
    std::string key;
    std::int64_t count = 0;
    int runs = 0;
};
// Shared by every run: perform writes here and SetUp clears it, so runs is 0 at the start of each
// test and counts the performs within that test.
Performed performed;

// Gives registry.add<T>() what it is used with here: a static name, title, flag and parameter
// list, a factory from values, the current values and perform.
struct CountIntent {
    static constexpr std::string_view name = "CountIntent";
    static constexpr std::string_view title = "Đếm";
    static constexpr bool openAppWhenRun = false;
    std::string key;
    std::int64_t count = 0;

    static std::vector<IntentParameter> parameters() {
        return {{"key", "Key", ParameterType::text}, {"count", "Count", ParameterType::integer}};
    }
    static CountIntent fromParameters(const ParameterValues& values) {
        // at() throws on a missing key and std::get throws on another alternative;
        // MakeChecksDeclaredParametersAndTypes expects the registry to refuse such values with a
        // "parameter" error first.
        return {std::get<std::string>(values.at("key")), std::get<std::int64_t>(values.at("count"))};
    }
    ParameterValues parameterValues() const { return {{"key", key}, {"count", count}}; }
    IntentResult perform() const {
        // Keeps the earlier run count and adds one, so tests can prove perform ran once or not at
        // all.
        performed = {key, count, performed.runs + 1};
        // The first test shows the dialog printed on one line and the value on the next, e.g. key
        // vocab:12 and count -7 give "Đã đếm vocab:12\n-7\n".
        return {.value = std::to_string(count), .dialog = "Đã đếm " + key};
    }
};

struct OpenIntent {
    static constexpr std::string_view name = "OpenIntent";
    static constexpr std::string_view title = "Mở";
    static constexpr bool openAppWhenRun = true;
    static std::vector<IntentParameter> parameters() { return {}; }
    static OpenIntent fromParameters(const ParameterValues&) { return {}; }
    ParameterValues parameterValues() const { return {}; }
    // Only openURL is set, so success depends on the opener and nothing is printed.
    IntentResult perform() const { return {.openURL = "velmarin://rapid"}; }
};

struct Run {
    int status = -1;
    std::string out, err;
    std::vector<std::string> opened;
};

Run run(std::vector<std::string> arguments, bool openerFails = false) {
    IntentRegistry registry;
    registry.add<CountIntent>();
    registry.add<OpenIntent>();
    Run result;
    std::ostringstream out, err;
    // The braces build the output streams and opener passed to runIntentCommand; the opener's
    // failure text is appended after the URL on stderr.
    result.status = runIntentCommand(registry, arguments,
                                     {out, err, [&](const std::string& url) -> Expected<void> {
                                          if (openerFails) return fail("io", "nobody answered");
                                          result.opened.push_back(url);
                                          return {};
                                      }});
    result.out = out.str();
    result.err = err.str();
    return result;
}

class IntentCommandTest : public ::testing::Test {
protected:
    void SetUp() override { performed = {}; }
};

TEST_F(IntentCommandTest, RunsTheIntentWithTypedParametersAndPrintsDialogThenValue) {
    auto result = run({"CountIntent", "key=vocab:12", "count=-7"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Đã đếm vocab:12\n-7\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(performed.runs, 1);
    EXPECT_EQ(performed.key, "vocab:12");
    EXPECT_EQ(performed.count, -7);
}

TEST_F(IntentCommandTest, ValueKeepsEverythingAfterTheFirstEquals) {
    // "+3" parses as 3, and "a=b" shows the split at the first '='; the arguments come in the
    // other order, so their order does not matter.
    auto result = run({"CountIntent", "count=+3", "key=a=b"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(performed.key, "a=b");
    EXPECT_EQ(performed.count, 3);
}

TEST_F(IntentCommandTest, Int64LimitsAreNumbers) {
    // Both int64 limits parse exactly; one beyond either limit is refused as out of range in the
    // cases below.
    EXPECT_EQ(run({"CountIntent", "key=k", "count=9223372036854775807"}).status, 0);
    EXPECT_EQ(performed.count, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(run({"CountIntent", "key=k", "count=-9223372036854775808"}).status, 0);
    EXPECT_EQ(performed.count, std::numeric_limits<std::int64_t>::min());
}

// The learner's language, and an argument cut to a readable length however long it was given.
TEST_F(IntentCommandTest, BadInputIsRefusedOnStderrInVietnameseAndRunsNothing) {
    // huge is one byte over kMaxTextBytes; enormous is 100 KiB, long enough to prove that messages
    // quote a cut argument.
    const std::string huge(kMaxTextBytes + 1, 'k');
    const std::string enormous(100 * 1024, 'x');
    struct Case {
        std::vector<std::string> arguments;
        std::string says;
    } cases[] = {
        {{}, "hãy nêu tên một lệnh"},
        {{"NoSuchIntent"}, "không có lệnh nào tên \"NoSuchIntent\""},
        {{"CountIntent", "count=3"}, "thiếu tham số key"},
        {{"CountIntent", "key=k"}, "thiếu tham số count"},
        {{"CountIntent", "key=k", "count=three"}, "count không phải là số: \"three\""},
        {{"CountIntent", "key=k", "count=3.0"}, "không phải là số"},
        {{"CountIntent", "key=k", "count="}, "không phải là số"},
        {{"CountIntent", "key=k", "count=+"}, "không phải là số"},
        {{"CountIntent", "key=k", "count= 3"}, "không phải là số"},
        {{"CountIntent", "key=k", "count=9223372036854775808"}, "vượt giới hạn"},
        {{"CountIntent", "key=k", "count=-9223372036854775809"}, "vượt giới hạn"},
        {{"CountIntent", "key=", "count=3"}, "key đang trống"},
        {{"CountIntent", "key=" + huge, "count=3"}, "dài quá 4096 byte"},
        {{"CountIntent", "=k", "count=3"}, "cần dạng khoá=giá trị"},
        {{"CountIntent", "key", "count=3"}, "cần dạng khoá=giá trị"},
        {{"CountIntent", "key=k", "count=3", "count=4"}, "tham số count có hai lần"},
        {{"CountIntent", "key=k", "count=3", "colour=red"}, "không có tham số colour"},
        {{"CountIntent", "key=k", "count=" + enormous}, "không phải là số: \"xxxx"},
        {{enormous}, "không có lệnh nào tên \"xxxx"},
        {{"CountIntent", "key=k", enormous + "=1"}, "không có tham số xxxx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        auto result = run(c.arguments);
        EXPECT_EQ(result.status, 2);
        // Each refusal must name its cause on stderr, stay under 300 bytes, print nothing to
        // stdout and never call perform.
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err.substr(0, 300);
        EXPECT_LT(result.err.size(), 300u) << "an argument is cut in the message";
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(performed.runs, 0);
    }
}

TEST_F(IntentCommandTest, URLGoesToTheOpenerAndItsFailureIsReported) {
    auto opened = run({"OpenIntent"});
    EXPECT_EQ(opened.status, 0);
    EXPECT_EQ(opened.opened, std::vector<std::string>{"velmarin://rapid"});

    // A failing opener turns a successful intent into status 1 and reports the URL with the
    // opener's message.
    auto failed = run({"OpenIntent"}, /*openerFails=*/true);
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("không mở được velmarin://rapid: nobody answered"), std::string::npos) << failed.err;
}

// make() takes typed values directly, without argument parsing: a wrong type or a missing
// parameter gives the code "parameter", and an unknown name gives "unknown".
TEST(IntentRegistryTest, MakeChecksDeclaredParametersAndTypes) {
    IntentRegistry registry;
    registry.add<CountIntent>();
    auto made = registry.make("CountIntent", {{"key", std::string("k")}, {"count", std::int64_t{2}}});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), "CountIntent");
    EXPECT_EQ(made->title(), "Đếm");
    EXPECT_FALSE(made->openAppWhenRun());
    EXPECT_EQ(made->values().at("count"), ParameterValue{std::int64_t{2}});

    EXPECT_EQ(registry.make("CountIntent", {{"key", std::int64_t{1}}, {"count", std::int64_t{2}}}).error().code, "parameter");
    EXPECT_EQ(registry.make("CountIntent", {{"key", std::string("k")}}).error().code, "parameter");
    EXPECT_EQ(registry.make("Nope", {}).error().code, "unknown");
}

}  // namespace
