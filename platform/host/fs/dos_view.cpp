#include "platform/host/fs/dos_view.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/host/fs/dos_names.h"

namespace mirdax::platform::host {
namespace {

// The same for names that differ only in letter case.
uint32_t folded_hash(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (char c : name) {
    hash ^= static_cast<uint8_t>(upper_byte(c));
    hash *= 16777619u;
  }
  return hash;
}

bool is_lower_case_of(std::string_view name, std::string_view component) {
  return name.size() == component.size() &&
         std::equal(name.begin(), name.end(), component.begin(),
                    [](char n, char c) { return n == lower_byte(c); });
}

}  // namespace

std::string_view DosView::host_name(size_t entry) const {
  return std::string_view(names_).substr(entries_[entry].name_at, entries_[entry].name_size);
}

std::string DosView::dos_name(size_t entry) const {
  if (!entries_[entry].aliased) return upper_case(host_name(entry));
  const Alias& alias = aliases_[entries_[entry].alias];
  return std::string(alias.bytes, alias.size);
}

size_t DosView::heap_bytes() const {
  return names_.capacity() + entries_.capacity() * sizeof(Entry) +
         aliases_.capacity() * sizeof(Alias) + slots_.capacity() * sizeof(Slot);
}

bool DosView::add_listed(std::string_view host_name, uint8_t kind) {
  // Linux names are at most 255 bytes, and 2^31 entries are far beyond any
  // directory: past that the view cannot hold its entries.
  if (host_name.size() > UINT16_MAX || entries_.size() >= (UINT32_MAX >> 1) - 1 ||
      names_.size() + host_name.size() > UINT32_MAX) {
    return false;
  }
  Entry entry;
  entry.name_at = static_cast<uint32_t>(names_.size());
  entry.name_size = static_cast<uint16_t>(host_name.size());
  entry.kind = kind;
  names_.append(host_name);
  entries_.push_back(entry);
  return true;
}

void DosView::finish() {
  names_.shrink_to_fit();
  entries_.shrink_to_fit();
  if (entries_.empty()) return;

  // An entry needs an alias when its name is no valid short name (letter
  // case does not change that) or another name equals it ignoring case.
  // Every host name goes into the table, and a name that equals one already
  // there is met on its way in: the two share a hash, so its probe passes
  // the other's slot.
  size_table(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    entries_[i].aliased = !is_valid_short_name(host_name(i));
    insert_listed_name(static_cast<uint32_t>(i));
  }
  std::vector<uint32_t> aliased;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].aliased) aliased.push_back(static_cast<uint32_t>(i));
  }
  if (aliased.empty()) return;
  make_room(entries_.size() + aliased.size());
  aliases_.reserve(aliased.size());

  // Aliases are numbered per stem in byte order of the host names, passing
  // over any name already taken, whether as a plain name or as an alias of
  // another stem (stems that differ only after their fifth byte meet from
  // ~10 on). Only the names that need one are put in order.
  std::sort(aliased.begin(), aliased.end(),
            [this](uint32_t a, uint32_t b) { return host_name(a) < host_name(b); });
  std::map<AliasStem, unsigned> next_number;
  for (uint32_t i : aliased) {
    AliasStem stem = alias_stem(host_name(i));
    AliasStem key{stem.base.substr(0, 6), stem.extension};
    unsigned& number = next_number.try_emplace(key, 1).first->second;
    give_alias(i, first_free_alias(stem, number));
    ++number;
  }
}

void DosView::add_created(std::string_view host_name, uint8_t kind) {
  if (find_host_name(host_name)) return;
  bool clash = false;
  each_key_matching(host_name, [&](uint32_t) { clash = true; });
  if (!add_listed(host_name, kind)) return;
  size_t entry = entries_.size() - 1;
  if (!make_room(entries_.size() + aliases_.size())) insert_key(static_cast<uint32_t>(entry << 1));
  if (!clash && is_valid_short_name(host_name)) return;
  entries_[entry].aliased = true;
  make_room(entries_.size() + aliases_.size() + 1);
  unsigned number = 1;
  give_alias(entry, first_free_alias(alias_stem(host_name), number));
}

std::optional<size_t> DosView::find(std::string_view component) const {
  std::optional<size_t> dos_match;
  std::optional<size_t> best;  // among the aliased entries whose host name matches
  int best_rank = 3;
  each_key_matching(component, [&](uint32_t code) {
    size_t entry = code >> 1;
    // DOS names are unique in a view, so at most one key matches as one.
    if ((code & 1) != 0 || !entries_[entry].aliased) {
      dos_match = entry;
      return;
    }
    std::string_view name = host_name(entry);
    int rank = name == component ? 0 : is_lower_case_of(name, component) ? 1 : 2;
    if (rank < best_rank || (rank == best_rank && name < host_name(*best))) {
      best = entry;
      best_rank = rank;
    }
  });
  return dos_match ? dos_match : best;
}

std::optional<size_t> DosView::find_host_name(std::string_view name) const {
  std::optional<size_t> found;
  each_key_matching(name, [&](uint32_t code) {
    if ((code & 1) == 0 && host_name(code >> 1) == name) found = code >> 1;
  });
  return found;
}

// --- private ----------------------------------------------------------------

std::string_view DosView::key_of(uint32_t code) const {
  const Entry& entry = entries_[code >> 1];
  if ((code & 1) == 0) return std::string_view(names_).substr(entry.name_at, entry.name_size);
  const Alias& alias = aliases_[entry.alias];
  return std::string_view(alias.bytes, alias.size);
}

// A DOS name is taken when an alias or an entry seen under its own name
// has it.
bool DosView::is_taken(std::string_view dos_name) const {
  bool taken = false;
  each_key_matching(dos_name, [&](uint32_t code) {
    if ((code & 1) != 0 || !entries_[code >> 1].aliased) taken = true;
  });
  return taken;
}

// The alias of `stem` numbered `number`, or the first free one after it
// when that is taken; `number` is left at the number used.
std::string DosView::first_free_alias(const AliasStem& stem, unsigned& number) const {
  std::string alias = alias_name(stem, number);
  while (is_taken(alias)) alias = alias_name(stem, ++number);
  return alias;
}

void DosView::give_alias(size_t entry, std::string_view alias) {
  Alias stored;
  // A number of ten digits makes the longest alias: "~" and 10 digits, a
  // dot and 3 bytes.
  stored.size = static_cast<uint8_t>(std::min(alias.size(), sizeof stored.bytes));
  std::memcpy(stored.bytes, alias.data(), stored.size);
  entries_[entry].alias = static_cast<uint32_t>(aliases_.size());
  aliases_.push_back(stored);
  insert_key(static_cast<uint32_t>(entry << 1 | 1));
}

// Makes the table large enough for `keys` keys at most half full, with
// every host name and every alias given so far in it; false when it was
// large enough already.
bool DosView::make_room(size_t keys) {
  if (keys * 2 <= slots_.size()) return false;
  size_table(keys);
  for (size_t i = 0; i < entries_.size(); ++i) {
    insert_key(static_cast<uint32_t>(i << 1));
    if (entries_[i].alias != no_alias) insert_key(static_cast<uint32_t>(i << 1 | 1));
  }
  return true;
}

void DosView::size_table(size_t keys) {
  size_t capacity = 16;
  while (capacity < keys * 2) capacity *= 2;
  slots_ = std::vector<Slot>();  // the old table goes before the new one comes
  slots_.resize(capacity);
}

void DosView::insert_listed_name(uint32_t entry) {
  std::string_view name = host_name(entry);
  uint32_t hash = folded_hash(name);
  size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.code == 0) {
      slot = Slot{(entry << 1) + 1, hash};
      return;
    }
    uint32_t other = (slot.code - 1) >> 1;
    if (slot.hash == hash && same_ignoring_case(host_name(other), name)) {
      entries_[other].aliased = true;
      entries_[entry].aliased = true;
    }
  }
}

void DosView::insert_key(uint32_t code) {
  uint32_t hash = folded_hash(key_of(code));
  size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    if (slots_[at].code == 0) {
      slots_[at] = Slot{code + 1, hash};
      return;
    }
  }
}

template <class Visit>
void DosView::each_key_matching(std::string_view name, Visit visit) const {
  if (slots_.empty()) return;
  uint32_t hash = folded_hash(name);
  size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask; slots_[at].code != 0; at = (at + 1) & mask) {
    if (slots_[at].hash != hash) continue;
    uint32_t code = slots_[at].code - 1;
    if (same_ignoring_case(key_of(code), name)) visit(code);
  }
}

std::vector<DosEntry> dos_view(const std::vector<std::string>& host_names) {
  DosView view;
  for (const std::string& name : host_names) view.add_listed(name, 0);
  view.finish();
  std::vector<DosEntry> entries;
  entries.reserve(view.size());
  for (size_t i = 0; i < view.size(); ++i) {
    entries.push_back(DosEntry{std::string(view.host_name(i)), view.dos_name(i)});
  }
  std::sort(entries.begin(), entries.end(),
            [](const DosEntry& a, const DosEntry& b) { return a.host_name < b.host_name; });
  return entries;
}

}  // namespace mirdax::platform::host
