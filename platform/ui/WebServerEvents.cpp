// The page server, events: what a page posts, checked and handed to the host on the main actor, and
// what the page is answered with.
#include "ui/WebServerInternal.h"

#include <charconv>

#include "system/Log.h"

namespace velmarin::ui {

std::optional<std::uint64_t> WebServer::Impl::heldVersion(const std::string& text) {
    std::uint64_t held = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), held);
    if (error != std::errc() || end != text.data() + text.size() || held == 0) return std::nullopt;
    return held;
}

void WebServer::Impl::handleEvent(const PageEvent& event) {
    const std::string& key = event.key;
    using Type = PageEvent::Type;
    switch (event.type) {
        case Type::tap: host.tap(key); break;
        case Type::press: event.flag ? host.pressBegan(key) : host.pressEnded(key); break;
        case Type::drag: host.drag(key, {event.dx, event.dy}, event.flag); break;
        case Type::key: host.key(event.name, event.repeat ? KeyPhase::repeat : KeyPhase::down, event.modifiers); break;
        case Type::text: host.setText(key, event.value); break;
        case Type::submit: host.submit(key); break;
        case Type::focus: host.focus(key); break;
        case Type::select: host.select(key, event.index); break;
        case Type::step: host.step(key, event.direction); break;
        case Type::back: host.back(key); break;
        case Type::image: host.imagePhase(key, event.flag ? ImagePhase::success : ImagePhase::failure); break;
        case Type::dismiss: host.dismissPresentation(); break;
        case Type::swipe: host.swipe(key, event.flag); break;
        case Type::menu: host.openContextMenu(key); break;
        case Type::refresh: host.refresh(key); break;
        case Type::scroll: host.scrollList(key, event.index, event.rows); break;
        case Type::points: host.dragLocations(key, event.points, event.began, event.flag); break;
        case Type::size: host.offerSize(key, event.size, event.page); break;
        case Type::env: {
            auto& values = host.values();
            if (event.visible) visiblePages.insert(event.page);
            else visiblePages.erase(event.page);
            values.scenePhase = visiblePages.empty() ? ScenePhase::background : ScenePhase::active;
            values.reduceMotion = event.reduceMotion;
            values.colorScheme = event.dark ? ColorScheme::dark : ColorScheme::light;
            host.render();
            break;
        }
    }
}

std::string WebServer::Impl::answerTo(const httplib::Request& request) {
    if (request.get_header_value("X-Velmarin-Stream") == "open") {
        std::lock_guard lock(mutex);
        return "{\"v\":" + std::to_string(version) + "}";
    }
    return answers.answer(heldVersion(request.get_header_value("X-Velmarin-Version"))).json;
}

void WebServer::Impl::eventRoute() {
    server.Post("/event", [this](const httplib::Request& request, httplib::Response& response) {
        // Read and checked here, so the main actor only ever handles a well-formed event.
        auto event = PageEvent::parse(request.body);
        if (!event) {
            platform::Log::error("ui", "refused an event: " + event.error());
            response.status = 400;
            return;
        }
        onMain([this, event = std::move(*event)] { handleEvent(event); });
        // A page whose event stream is open gets every new render from the stream, which sends it as
        // soon as it is made: the answer only says the version, rather than carrying the page twice.
        std::string answer = answerTo(request);
        // With a charset the HTTP library does not compress: brotli on every event costs more than
        // the whole round trip may take on loopback.
        response.set_content(std::move(answer), "application/json; charset=utf-8");
    });
}

}  // namespace velmarin::ui
