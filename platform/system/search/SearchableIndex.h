#pragma once
// SearchableIndex: the device's index of the application's content for system search. Callers hand it
// requests and return at once; the index carries them out later, in the order they were handed over.
//   deleteItems(domains)  removes every item of those domains
//   indexItems(items)     adds the items, each replacing the one with its unique identifier
// Nothing is reported back to the caller: a failure is the index's to log.
//
// shared() is the installed index; until one is installed it keeps nothing. The program installs a
// FileSearchIndex (FileSearchIndex.h); tests install a RecordingSearchableIndex with ScopedInstall.
// Thread safety: any thread.

#include <mutex>
#include <string>
#include <vector>

namespace velmarin::platform {

struct SearchableItem {
    std::string uniqueIdentifier;
    std::string domainIdentifier;
    std::string contentType;  // a uniform type identifier, "public.text" for text in general
    std::string title;
    std::string contentDescription;
    std::vector<std::string> keywords;
    friend bool operator==(const SearchableItem&, const SearchableItem&) = default;
};

inline constexpr const char* kContentTypeText = "public.text";

class SearchableIndex {
public:
    virtual ~SearchableIndex() = default;
    virtual void deleteItems(std::vector<std::string> domainIdentifiers) = 0;
    virtual void indexItems(std::vector<SearchableItem> items) = 0;

    static SearchableIndex& shared();
    // Makes `index` the shared one; nullptr puts back the one that keeps nothing.
    static void install(SearchableIndex* index);

    class ScopedInstall {
    public:
        explicit ScopedInstall(SearchableIndex& index) { install(&index); }
        ~ScopedInstall() { install(nullptr); }
        ScopedInstall(const ScopedInstall&) = delete;
        ScopedInstall& operator=(const ScopedInstall&) = delete;
    };
};

// Keeps every request, in order.
class RecordingSearchableIndex final : public SearchableIndex {
public:
    struct Request {
        enum class Kind { deleteDomains, index };
        Kind kind = Kind::index;
        std::vector<std::string> domains;   // deleteDomains
        std::vector<SearchableItem> items;  // index
    };
    void deleteItems(std::vector<std::string> domainIdentifiers) override;
    void indexItems(std::vector<SearchableItem> items) override;
    std::vector<Request> requests() const;

private:
    mutable std::mutex mutex_;
    std::vector<Request> requests_;  // Guarded by mutex_.
};

}  // namespace velmarin::platform
