// The names of the store: a name is stored in its normal form (NFC), and a new name whose
// look-alike skeleton another name already holds is refused (the store's unique index on the
// skeleton decides, also between servers sharing one database).
#include "server/Names.h"
#include "server/Submissions.h"

namespace Server {

namespace {

class StoredNameBook : public NameBook {
public:
    explicit StoredNameBook(Storage& storage) : storage_(storage) {}
    std::string Normal(const std::string& name) override { return NormalName(name); }
    bool LooksLikeAnother(const std::string& name) override {
        return storage_.RecordName(name, NameSkeleton(name), NameSkeletonVersion()) == NameRecord::LookAlike;
    }

private:
    Storage& storage_;
};

} // namespace

std::unique_ptr<NameBook> StoredNames(Storage& storage) {
    return std::make_unique<StoredNameBook>(storage);
}

} // namespace Server
