// The names of the store. A name is stored as it was checked, and no two names are told apart
// but by their bytes: these are the two places that change when names gain a normal form and a
// look-alike check in the store.
#include "server/Submissions.h"

namespace Server {

namespace {

class StoredNameBook : public NameBook {
public:
    explicit StoredNameBook(Storage& storage) : storage_(storage) {}
    std::string Normal(const std::string& name) override { return name; }
    bool LooksLikeAnother(const std::string&) override { return false; }

private:
    [[maybe_unused]] Storage& storage_;
};

} // namespace

std::unique_ptr<NameBook> StoredNames(Storage& storage) {
    return std::make_unique<StoredNameBook>(storage);
}

} // namespace Server
