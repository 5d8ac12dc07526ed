// velmarin-answer-sheet: writes a paper answer sheet for the scan screen to read.
//   velmarin-answer-sheet -o sheet.png --answers "A c . BD" [--questions N] [--width W] [--height H]
//                         [--quality Q] [--sideways]
// The format follows the file's extension (.png, .jpg or .jpeg).
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

#include "AnswerSheet.h"

using namespace velmarin;

namespace {
// Prints the problem and the usage text to stderr and returns 2, the exit status for every
// argument or render error.
int usage(const std::string& problem) {
    std::fprintf(stderr,
                 "%s\nusage: velmarin-answer-sheet -o FILE.png|FILE.jpg [--answers \"A c . BD\"] [--questions N]\n"
                 "       [--width W] [--height H] [--quality 1-100] [--sideways]\n"
                 "  answers, one per question: A full, a faint, AC double, . none\n",
                 problem.c_str());
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    tools::AnswerSheetLayout layout;
    std::string output, answers;
    // A questions value of -1 means --questions was not given, so the count comes from the answer
    // tokens instead.
    int questions = -1, quality = 95;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            // Takes the next argument and advances i past it. It throws when there is none, and
            // that exception is caught below together with std::stoi's invalid_argument and
            // out_of_range.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
                return argv[++i];
            };
            if (arg == "-o") output = value();
            else if (arg == "--answers") answers = value();
            else if (arg == "--questions") questions = std::stoi(value());
            else if (arg == "--width") layout.width = std::stoi(value());
            else if (arg == "--height") layout.height = std::stoi(value());
            else if (arg == "--quality") quality = std::stoi(value());
            else if (arg == "--sideways") layout.sideways = true;
            else return usage("unknown argument " + arg);
        }
    } catch (const std::exception& error) {
        return usage(error.what());
    }
    if (output.empty()) return usage("no output file (-o)");
    const auto dot = output.rfind('.');
    // The extension is whatever follows the last dot and is compared exactly as written.
    const std::string extension = dot == std::string::npos ? "" : output.substr(dot + 1);
    tools::SheetFormat format;
    if (extension == "png") format = tools::SheetFormat::png;
    else if (extension == "jpg" || extension == "jpeg") format = tools::SheetFormat::jpeg;
    else return usage("the file must end in .png, .jpg or .jpeg");
    if (quality < 1 || quality > 100) return usage("quality is 1 to 100");

    // Empty answers parse to an empty map, which gives a sheet with no marks.
    auto parsed = tools::parseAnswers(answers);
    if (!parsed) return usage(parsed.error().message);
    layout.answers = std::move(*parsed);
    int tokens = 0;
    // Each step jumps to the next space and then to the first non-space after it, so runs of
    // spaces count once. For example, "A c . BD" counts 4, and once find returns npos the search
    // ends.
    for (std::size_t at = answers.find_first_not_of(' '); at != std::string::npos;
         at = answers.find_first_not_of(' ', answers.find(' ', at)))
        ++tokens;
    // An explicit count may be larger or smaller than the number of tokens. Marks on questions at
    // or past the count are not drawn.
    layout.questionCount = questions >= 0 ? questions : tokens;

    auto bytes = tools::renderAnswerSheet(layout, format, quality);
    if (!bytes) return usage(bytes.error().message);
    std::ofstream file(output, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    // Only a failed write exits with 1, not 2.
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
