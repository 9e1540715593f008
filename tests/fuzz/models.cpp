// The models: each rule written out as directly as it can be said.
#include "fuzz/models.h"

#include <algorithm>
#include <array>

namespace mirdax::fuzz {

namespace {

// Counts from 1 and gives 0 for no match, so a match at the very start stays distinct from none.
size_t position(const std::string& text, std::string_view what) {
  size_t at = text.find(what);
  return at == std::string::npos ? 0 : at + 1;
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

}  // namespace

// Carries a state from line to line: 0 lets entries through, 1 is inside a block comment, 2 drops
// just the present line. Each line is taken as a copy because it may be cut before it is kept.
std::vector<std::string> model_entries(const std::vector<std::string>& lines) {
  std::vector<std::string> entries;
  int state = 0;
  for (std::string line : lines) {
    // Tested before "//", so a line holding both opens a block comment, and an entry on that line
    // is dropped.
    if (position(line, "/*") > 0) {
      state = 1;
    } else if (size_t slashes = position(line, "//"); slashes > 0) {
      size_t entry = position(line, ".hc");
      if (entry > 0 && slashes > entry) {
        // The position counts from 1 and ".hc" has 3 characters, so entry + 2 is the length up to
        // its end: in "A.hc // x" entry is 2 and "A.hc" is left.
        line.resize(entry + 2);
        state = 0;
      } else {
        state = 2;
      }
    }
    if (state == 0 && position(line, ".hc") > 0) {
      // Eight characters, a dot and "hc" make 11; "LONGNAME1.hc" has 12 and becomes "LONGNA~1.hc".
      if (line.size() > 11) line = line.substr(0, 6) + "~1.hc";
      entries.push_back(line);
    }
    // Comes after the entry test, so the state in force on a closing line still covers that whole
    // line.
    if (state == 2 || position(line, "*/") > 0) state = 0;
  }
  return entries;
}

// A blank reply gives an empty value, not a refusal. Commas are accepted only after an opening
// quote, and spaces inside quotes are kept.
std::optional<std::string> model_reply_value(std::string_view reply) {
  size_t i = reply.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::string();
  if (reply[i] == '"') {
    size_t close = reply.find('"', i + 1);
    if (close == std::string_view::npos) return std::string(reply.substr(i + 1));
    if (reply.find_first_not_of(' ', close + 1) != std::string_view::npos) return std::nullopt;
    return std::string(reply.substr(i + 1, close - i - 1));
  }
  size_t comma = reply.find(',', i);
  if (comma != std::string_view::npos) return std::nullopt;
  std::string value(reply.substr(i));
  // reply[i] is not a space, so the search finds a character and the value cannot become empty.
  value.erase(value.find_last_not_of(' ') + 1);
  return value;
}

// Tries a device word first, then builds a full path and shortens its components. The directory is
// joined as given, without upper-casing or the character check: "progs.src" in "WORK" gives
// "C:\WORK\PROGS.SRC".
ModelName model_resolve(std::string_view name, std::string_view directory) {
  if (name.empty()) return ModelName{52, "", "", ""};
  static constexpr std::array<std::string_view, 9> words{"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                         "LPT1", "LPT2", "LPT3", "PIPE"};
  // "kybd:abc" gives KYBD with the text "abc"; "ABCD:x" is no device, falls through, and its colon
  // is refused below with 64.
  if (name.size() >= 5 && name[4] == ':') {
    std::string word;
    for (char c : name.substr(0, 4)) word += upper(c);
    if (std::find(words.begin(), words.end(), word) != words.end()) {
      return ModelName{0, word, std::string(name.substr(5)), ""};
    }
  }
  char drive = 'C';
  std::string_view rest = name;
  if (name.size() >= 2 && name[1] == ':') {
    drive = upper(name[0]);
    rest = name.substr(2);
  }
  std::string full{drive, ':'};
  if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
    // A relative name needs a current directory, and only that of C: is given: "D:X" ends here,
    // "D:\X" does not.
    if (drive != 'C') return ModelName{68, "", "", ""};
    full += '\\';
    if (!directory.empty()) full += std::string(directory) + '\\';
  }
  constexpr std::string_view refused = "\"+,:;<=>[]|";
  for (char c : rest) {
    // Without the cast, bytes from 128 up would be negative where char is signed and be refused as
    // control bytes.
    if (static_cast<unsigned char>(c) < 32 || refused.find(c) != std::string_view::npos) {
      return ModelName{64, "", "", ""};
    }
    full += upper(c);
  }
  // Components, each with the separator before it.
  std::vector<std::string> kept;
  std::string_view path = std::string_view(full).substr(2);
  while (!path.empty()) {
    // The path starts with a separator here, so the search for the next one begins at 1.
    // "\WORK\..\A" splits into "\WORK", "\.." and "\A", and only "\A" is kept.
    size_t next = path.find_first_of("\\/", 1);
    std::string_view part = path.substr(0, next);
    path = next == std::string_view::npos ? std::string_view() : path.substr(next);
    std::string_view component = part.substr(1);
    if (component == ".") continue;
    if (component == "..") {
      if (kept.empty()) return ModelName{64, "", "", ""};
      kept.pop_back();
      continue;
    }
    if (!component.empty() && component[0] == '.') return ModelName{64, "", "", ""};
    size_t dot = component.find('.');
    if (dot != std::string_view::npos && component.find('.', dot + 1) != std::string_view::npos) {
      return ModelName{64, "", "", ""};
    }
    std::string base(component.substr(0, dot));
    std::string extension;
    bool has_dot = dot != std::string_view::npos;
    if (has_dot) {
      extension = std::string(component.substr(dot + 1));
    } else if (base.size() > 8) {
      // Without a dot, characters past the eighth become the extension: "PROGSOURCE1" gives
      // "PROGSOUR.CE1". They must be taken before the base is cut.
      extension = base.substr(8);
      has_dot = true;
    }
    base.resize(std::min<size_t>(base.size(), 8));
    extension.resize(std::min<size_t>(extension.size(), 3));
    // An empty component still keeps its separator, so "C:" in "WORK" gives "C:\WORK\".
    kept.push_back(part[0] + base + (has_dot ? "." + extension : ""));
  }
  std::string resolved = full.substr(0, 2);
  for (const std::string& k : kept) resolved += k;
  // Tested on the finished name, so a wildcard that shortening cut off or ".." removed does not
  // count.
  if (resolved.size() > 129 || resolved.find_first_of("*?") != std::string::npos) {
    return ModelName{64, "", "", ""};
  }
  return ModelName{0, "", "", resolved};
}

bool is_short_component(std::string_view component) {
  size_t dot = component.find('.');
  std::string_view base = component.substr(0, dot);
  if (base.empty() || base.size() > 8) return false;
  if (dot == std::string_view::npos) return true;
  std::string_view extension = component.substr(dot + 1);
  return extension.size() <= 3 && extension.find('.') == std::string_view::npos;
}

// Typed bytes gather in a batch that goes in at 16 characters, before any key acts, or when the
// input ends. The cursor stays within 0 to the reply's length, and the reply within 255 bytes.
ModelReply model_edit(std::string_view input) {
  ModelReply m;
  std::string& r = m.reply;
  size_t cursor = 0;
  bool insert = false;
  std::string batch;
  // Puts characters in at the cursor, all or none.
  auto put_in = [&](const std::string& bytes) {
    if (bytes.empty()) return;
    // Overwriting grows the reply only past its end: 5 bytes at cursor 8 of 10 replace 2 and give
    // 13. A batch of 16 at the end of 250 would make 266, so none of it goes in and one bell
    // sounds.
    size_t grown = insert ? r.size() + bytes.size() : std::max(r.size(), cursor + bytes.size());
    if (grown > 255) {
      ++m.bells;
      return;
    }
    if (insert) {
      r.insert(cursor, bytes);
    } else {
      r.replace(cursor, std::min(bytes.size(), r.size() - cursor), bytes);
    }
    cursor += bytes.size();
  };
  auto flush = [&] {
    put_in(batch);
    batch.clear();
  };
  auto is_word = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  // Needs i below the reply's length; both callers make sure of that first.
  auto word_start = [&](size_t i) { return is_word(r[i]) && (i == 0 || !is_word(r[i - 1])); };
  for (unsigned char b : input) {
    ++m.used;
    // Control bytes that are characters of the reply; all others >= 32 too.
    bool typed =
        b >= 32 || b == 1 || b == 4 || (b >= 15 && b <= 17) || b == 19 || (b >= 22 && b <= 26);
    if (typed) {
      batch += static_cast<char>(b);
      if (batch.size() == 16) flush();
      continue;
    }
    // Every other byte is a key that first puts in the characters gathered
    // before it; byte 0 then does nothing else.
    flush();
    switch (b) {
      case 2:  // word left
        insert = false;
        // Steps back at least once: in "ab cd" the cursor goes from 5 to 3, then to 0.
        while (cursor > 0) {
          --cursor;
          if (word_start(cursor)) break;
        }
        break;
      case 3:
        m.end = ModelReply::End::Break;
        return m;
      case 5:
        insert = false;
        r.resize(cursor);
        break;
      case 6:  // word right
        insert = false;
        while (cursor < r.size()) {
          ++cursor;
          if (cursor < r.size() && word_start(cursor)) break;
        }
        break;
      case 7:
      case 12:
      case 30:
      case 31:
        ++m.bells;
        break;
      case 8:
        // At cursor 0 this removes the first character instead of doing nothing.
        if (!r.empty()) {
          if (cursor > 0) --cursor;
          r.erase(cursor, 1);
        }
        break;
      case 9:
        // Fills to the next multiple of 8: 3 spaces from column 5, 8 from column 8. When not
        // inserting, they overwrite what is there.
        put_in(std::string(8 - cursor % 8, ' '));
        break;
      case 10:
        insert = false;
        break;
      case 11:
        insert = false;
        cursor = 0;
        break;
      case 13:
        m.end = ModelReply::End::Enter;
        return m;
      case 14:
        insert = false;
        cursor = r.size();
        break;
      case 18:
        insert = !insert;
        break;
      case 20:
        break;
      case 21:
      case 27:
        insert = false;
        r.clear();
        cursor = 0;
        break;
      case 28:
        insert = false;
        if (cursor < r.size()) {
          ++cursor;
        } else {
          put_in(" ");
        }
        break;
      case 29:
        insert = false;
        if (cursor > 0) --cursor;
        break;
      default:
        break;
    }
  }
  flush();
  m.end = ModelReply::End::InputEnded;
  return m;
}

}  // namespace mirdax::fuzz
