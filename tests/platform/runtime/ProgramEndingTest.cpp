// A program's ending while the shared pool is inside a transfer and a decode: the work ends before the
// exit handlers destroy the statics it reads (the ending's own token among them), and soon. Under the
// address sanitizer a transfer or a decode left running through exit() reads the freed token.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "ZeroPng.h"
#include "runtime/BackgroundPool.h"
#include "runtime/ProgramEnding.h"
#include "system/TransferEnding.h"
#include "system/imaging/ImageLoading.h"

namespace velmarin::runtime {
namespace {

using namespace std::chrono_literals;

// A loopback port whose one connection is taken and read but never answered: a study server that
// stopped answering mid-request.
class SilentServer {
public:
    SilentServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/v1/sync/push"; }
    // Blocks until a request's first bytes have arrived: the transfer then waits for its answer.
    bool takeRequest() {
        connection_ = ::accept(listener_, nullptr, nullptr);
        char head[64];
        return connection_ >= 0 && ::recv(connection_, head, sizeof head, 0) > 0;
    }

private:
    int listener_ = -1;
    int connection_ = -1;
    int port_ = 0;
};

// What a sync does on the pool: a transfer that ends with the program, and a minute's timeout.
void transferTo(const std::string& url) {
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 60'000L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "{}");
    platform::endWithTheProgram(handle);
    curl_easy_perform(handle);
    curl_easy_cleanup(handle);
}

// The ending runs in a process of its own (the ending is the whole process's), which leaves through
// exit() as a program leaving main does: its exit handlers run after the pool's work was ended.
TEST(ProgramEnding, WorkUnderWayEndsBeforeTheExitHandlers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An answer sheet's photo the size of a phone's: the decode takes a while on the pool.
    const std::vector<std::uint8_t> photo = testing::pngOfZeros(4000, 5600, 5600ull * (1 + 4000 * 4));
    EXPECT_EXIT(
        {
            curl_global_init(CURL_GLOBAL_DEFAULT);
            SilentServer server;
            BackgroundPool::shared().submit([url = server.url()] { transferTo(url); });
            std::atomic<bool> decoding = false;
            BackgroundPool::shared().submit([&photo, &decoding] {
                (void)ui::decodeImage(photo, 0, [&decoding] {
                    decoding = true;
                    return false;
                });
            });
            const bool waiting = server.takeRequest();
            while (!decoding) std::this_thread::yield();

            const auto started = std::chrono::steady_clock::now();
            const bool ended = endProgramWork(2s);
            const auto took = std::chrono::steady_clock::now() - started;
            std::cerr << "the pool's work ended in " << std::chrono::duration<double>(took).count() << " s\n";
            std::exit(waiting && ended && took < 2s ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velmarin::runtime
