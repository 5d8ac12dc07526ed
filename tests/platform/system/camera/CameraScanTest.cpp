#include <gtest/gtest.h>

#include <sys/resource.h>

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "TestRuntime.h"
#include "ZeroPng.h"
#include "system/camera/DocumentScanner.h"

using namespace velmarin;
using platform::CameraFeed;
using platform::DocumentScanner;
using platform::PhotoDocumentScanner;
using Status = CameraFeed::Status;

namespace {
// A feed the test drives: stills are handed over from the test's thread, as the page server's would be.
class FakeFeed final : public CameraFeed {
public:
    void open(Handlers handlers) override {
        handlers_ = std::move(handlers);
        ++opened;
        isOpen = true;
    }
    void close() override { isOpen = false; }
    void status(Status s) { handlers_.onStatus(s); }
    void still(const std::vector<std::uint8_t>& bytes) { handlers_.onStill(bytes); }

    int opened = 0;
    bool isOpen = false;

private:
    Handlers handlers_;
};

// A 640 × 480 still: a white sheet (a black bar a third of the way down, clear of its edges) with its
// corners at `at`, on a dark table; none: the table alone.
std::vector<std::uint8_t> still(std::optional<std::array<cv::Point, 4>> at) {
    cv::Mat picture(480, 640, CV_8UC4, cv::Scalar(70, 60, 50, 255));
    if (at) {
        cv::fillConvexPoly(picture, at->data(), 4, cv::Scalar(250, 250, 250, 255));
        // The sheet's point at (u, v) of its width and height.
        auto on = [&](double u, double v) {
            const cv::Point2d top = cv::Point2d((*at)[0]) * (1 - u) + cv::Point2d((*at)[1]) * u;
            const cv::Point2d bottom = cv::Point2d((*at)[3]) * (1 - u) + cv::Point2d((*at)[2]) * u;
            return cv::Point(top * (1 - v) + bottom * v);
        };
        const cv::Point bar[4] = {on(0.2, 0.33), on(0.8, 0.33), on(0.8, 0.4), on(0.2, 0.4)};
        cv::fillConvexPoly(picture, bar, 4, cv::Scalar(20, 20, 20, 255));
    }
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func([](void* sink, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(sink);
        bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    }, &out, picture.cols, picture.rows, 4, picture.data, static_cast<int>(picture.step));
    return out;
}

const std::array<cv::Point, 4> kTilted{cv::Point(230, 60), cv::Point(450, 90), cv::Point(430, 420), cv::Point(170, 380)};
}  // namespace

// The panel's camera: opened with the presentation; stills without a sheet, or with one that moves,
// take nothing; the sheet held steady for three stills in a row is straightened into the page (upright:
// the bar near its top) and the camera closes. What the camera sees is the panel's to show.
TEST(CameraDocumentScanner, TakesTheSheetHeldSteady) {
    velmarin::testing::TestRuntime rt;
    auto feed = std::make_shared<FakeFeed>();
    PhotoDocumentScanner scanner(800, feed);
    EXPECT_EQ(scanner.cameraView().status, Status::off);

    std::vector<ui::Rgba8Image> pages;
    scanner.present({.onScan = [&](ui::Rgba8Image page) { pages.push_back(std::move(page)); }}, {});
    EXPECT_EQ(feed->opened, 1);
    EXPECT_EQ(scanner.cameraView().status, Status::starting);
    feed->status(Status::live);
    EXPECT_EQ(PhotoDocumentScanner::cameraText(scanner.cameraView()), "Đặt cả tờ phiếu trong khung hình, trên nền tối hơn phiếu.");

    feed->still(still(std::nullopt));
    feed->still(still(kTilted));
    std::array<cv::Point, 4> moved = kTilted;
    for (auto& p : moved) p += cv::Point(40, 0);
    feed->still(still(moved));  // moved more than 2 % of the diagonal: counting starts again
    feed->still(still(moved));
    rt.runUntilIdle();
    EXPECT_TRUE(pages.empty());
    const auto view = scanner.cameraView();
    ASSERT_TRUE(view.sheet);
    EXPECT_EQ(view.stillWidth, 640);
    EXPECT_NEAR(view.sheet->points[0].x, 270, 6);
    EXPECT_NEAR(view.sheet->points[0].y, 60, 6);
    EXPECT_EQ(PhotoDocumentScanner::cameraText(view), "Đã thấy phiếu — giữ yên máy ảnh…");

    feed->still(still(moved));
    ASSERT_TRUE(rt.runUntil([&] { return !pages.empty(); }));
    EXPECT_FALSE(feed->isOpen);
    EXPECT_FALSE(scanner.isPresented());
    const ui::Rgba8Image& page = pages.front();
    EXPECT_GT(page.height, page.width);
    EXPECT_NEAR(page.width, 263, 12);
    auto grey = [&](double fx, double fy) {
        return page.pixel(static_cast<int>(fx * page.width), static_cast<int>(fy * page.height))[0];
    };
    EXPECT_GT(grey(0.5, 0.15), 200);
    // The bar lies a third of the way down (the bar was placed on the photo's quadrilateral, not through
    // its perspective, so a little lower), never in the lower half: the page is upright.
    auto darkest = [&](double from, double to) {
        int least = 255;
        for (double v = from; v < to; v += 0.01) least = std::min<int>(least, grey(0.5, v));
        return least;
    };
    EXPECT_LT(darkest(0.3, 0.45), 60);
    EXPECT_GT(darkest(0.55, 0.95), 200);

    feed->still(still(moved));  // after the page: ignored
    rt.runUntilIdle();
    EXPECT_EQ(pages.size(), 1u);
}

// A camera refused or missing says so and leaves the presentation open for a photo file, which closes
// the camera when it is taken; a screen that goes away stops the camera.
TEST(CameraDocumentScanner, RefusedCameraLeavesThePhotoFile) {
    velmarin::testing::TestRuntime rt;
    auto feed = std::make_shared<FakeFeed>();
    PhotoDocumentScanner scanner(800, feed);
    struct Case {
        Status status;
        const char* text;
    };
    for (const Case& c : {Case{Status::denied, "Trình duyệt không cho dùng máy ảnh — hãy cho phép trong cài đặt của trang, hoặc chọn ảnh phiếu."},
                          Case{Status::absent, "Không tìm thấy máy ảnh — hãy chọn ảnh phiếu."},
                          Case{Status::failed, "Không mở được máy ảnh — hãy chọn ảnh phiếu."}}) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> heard;
        scanner.present({.onScan = [&](ui::Rgba8Image) { heard.push_back("scan"); }}, {});
        feed->status(c.status);
        EXPECT_EQ(PhotoDocumentScanner::cameraText(scanner.cameraView()), c.text);
        EXPECT_TRUE(scanner.isPresented());
        scanner.receive(still(kTilted), {});
        ASSERT_TRUE(rt.runUntil([&] { return !heard.empty(); }));
        EXPECT_FALSE(feed->isOpen);
    }

    scanner.present({}, {});
    EXPECT_TRUE(feed->isOpen);
    scanner.stopCamera();
    EXPECT_FALSE(feed->isOpen);
    EXPECT_EQ(scanner.cameraView().status, Status::off);
}

// "Hủy", or the screen going away, while the camera still hands over a still: the still is not decoded.
// This one is a picture at the edge of the decode budget (8192 × 3072, 96 MiB of pixels), which would
// take three times that while the decoder's uninterrupted pass ran; none of it is taken.
TEST(CameraDocumentScanner, AStillArrivingAfterTheScanEndedIsNotDecoded) {
    velmarin::testing::TestRuntime rt;
    const std::vector<std::uint8_t> large = velmarin::testing::pngOfZeros(8192, 3072, 3072ull * (1 + 8192 * 4));
    auto peakKiB = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    struct Case { const char* name; std::function<void(PhotoDocumentScanner&, runtime::CancellationToken&)> end; };
    const Case cases[] = {
        {"Hủy", [](PhotoDocumentScanner& scanner, runtime::CancellationToken&) { scanner.cancel(); }},
        {"the screen went away", [](PhotoDocumentScanner&, runtime::CancellationToken& screen) { screen.cancel(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto feed = std::make_shared<FakeFeed>();
        PhotoDocumentScanner scanner(800, feed);
        runtime::CancellationToken screen;
        scanner.present({}, screen);
        feed->status(Status::live);
        c.end(scanner, screen);
        const long before = peakKiB();
        feed->still(large);
        rt.runUntilIdle();
        EXPECT_LT(peakKiB() - before, 48 * 1024) << "KiB more at the peak";
    }
}

// A sheet held steady whose straightened page the presentation does not accept (no answer sheet) is
// never taken, however long it is held: each steady still is asked about, and the camera keeps
// looking. The test sees the page it was asked about: the straightened sheet, upright.
TEST(CameraDocumentScanner, ASheetThePresentationRefusesIsNeverTaken) {
    velmarin::testing::TestRuntime rt;
    auto feed = std::make_shared<FakeFeed>();
    PhotoDocumentScanner scanner(800, feed);
    std::vector<ui::Rgba8Image> pages;
    std::atomic<int> asked{0};
    std::atomic<bool> upright{true};
    scanner.present({.onScan = [&](ui::Rgba8Image page) { pages.push_back(std::move(page)); },
                     .accepts =
                         [&](const ui::Rgba8Image& page) {
                             ++asked;
                             upright = upright && page.height > page.width;
                             return false;
                         }},
                    {});
    feed->status(Status::live);
    for (int i = 0; i < 2 * PhotoDocumentScanner::kSteadyStills; ++i) feed->still(still(kTilted));
    rt.runUntilIdle();
    EXPECT_TRUE(pages.empty());
    EXPECT_TRUE(scanner.isPresented());
    EXPECT_TRUE(feed->isOpen) << "the camera keeps looking";
    EXPECT_EQ(asked.load(), PhotoDocumentScanner::kSteadyStills + 1) << "the steady stills are asked about";
    EXPECT_TRUE(upright.load());
}
