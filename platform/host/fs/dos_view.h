// How one host directory looks to DOS: every host entry gets one short name,
// either its own name in upper case (when that is already a valid, unique
// 8.3 name) or an alias of the form STEM~N.EXT. The view is kept compact,
// since a directory may hold a hundred thousand entries: the host names lie
// side by side in one block, each entry takes twelve bytes and two or three
// slots of one hash table, and only the names that need an alias have one
// computed and stored.
// Pure computations over names, with no disk access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirdax::platform::host {

struct AliasStem;

class DosView {
 public:
  // Building a view: add every host name of the listing ("." and ".." left
  // out) with the kind the listing gives it, then finish(), which hands out
  // the DOS names. Entries keep the order they were added in. False when the
  // view can take no more.
  bool add_listed(std::string_view host_name, uint8_t kind);
  void finish();

  // An entry that the program itself made after the listing. It is seen
  // under its own name in upper case when that is a valid short name no
  // other entry has, else under the first free alias of its stem; no other
  // entry's DOS name changes. Nothing is added to a full view.
  void add_created(std::string_view host_name, uint8_t kind);

  // The entry that a DOS name means: the entry with that DOS name, else one
  // whose host name it is, ignoring letter case. Of several host names that
  // differ only in letter case, the one spelt as asked wins, then the
  // lower-case one (the spelling of files DOS creates), then the first in
  // byte order.
  std::optional<size_t> find(std::string_view component) const;
  // The entry with exactly this host name.
  std::optional<size_t> find_host_name(std::string_view host_name) const;

  size_t size() const { return entries_.size(); }
  std::string_view host_name(size_t entry) const;
  uint8_t kind(size_t entry) const { return entries_[entry].kind; }
  std::string dos_name(size_t entry) const;

  // The bytes the view holds on the heap.
  size_t heap_bytes() const;

 private:
  static constexpr uint32_t no_alias = UINT32_MAX;
  struct Entry {
    uint32_t name_at = 0;  // into names_
    uint16_t name_size = 0;
    uint8_t kind = 0;
    bool aliased = false;       // seen under an alias, not under its own name
    uint32_t alias = no_alias;  // into aliases_
  };
  struct Alias {
    char bytes[15] = {};
    uint8_t size = 0;
  };

  std::string_view key_of(uint32_t code) const;
  bool is_taken(std::string_view dos_name) const;
  std::string first_free_alias(const AliasStem& stem, unsigned& number) const;
  void give_alias(size_t entry, std::string_view alias);
  bool make_room(size_t keys);
  // An empty table for `keys` keys at most half full.
  void size_table(size_t keys);
  void insert_key(uint32_t code);
  // Puts the host name of `entry` into a table that holds only host names,
  // marking it and any name there that equals it ignoring case as aliased.
  void insert_listed_name(uint32_t entry);
  template <class Visit>
  void each_key_matching(std::string_view name, Visit visit) const;

  std::string names_;
  std::vector<Entry> entries_;
  std::vector<Alias> aliases_;
  // Open addressing, at most half full. A key's code is twice the entry's
  // index, plus one for its alias; a slot holds one more than the code (0
  // is a free slot) and the key's hash, so that most keys that differ are
  // passed over without reading their bytes.
  struct Slot {
    uint32_t code = 0;
    uint32_t hash = 0;
  };
  std::vector<Slot> slots_;
};

// One host entry and the name DOS sees it under.
struct DosEntry {
  std::string host_name;
  std::string dos_name;
  friend bool operator==(const DosEntry&, const DosEntry&) = default;
};

// The DOS view of a directory holding `host_names`, in byte order of the
// host names.
std::vector<DosEntry> dos_view(const std::vector<std::string>& host_names);

}  // namespace mirdax::platform::host
