// Reply parsing: one field, quoted or not. Blanks around an unquoted value
// are dropped; a quoted value keeps every byte between its quotes.
#include "runtime/console/reply_parse.h"

namespace mirdax::runtime {

namespace {

constexpr char blank = ' ';
constexpr char quote = '"';
constexpr char field_separator = ',';

size_t skip_blanks(std::string_view text, size_t from) {
  while (from < text.size() && text[from] == blank) ++from;
  return from;
}

}  // namespace

std::optional<std::string_view> parse_reply(std::string_view reply) {
  size_t start = skip_blanks(reply, 0);
  if (start < reply.size() && reply[start] == quote) {
    size_t close = reply.find(quote, start + 1);
    // Without a closing quote the value runs to the end of the reply.
    if (close == std::string_view::npos) return reply.substr(start + 1);
    if (skip_blanks(reply, close + 1) != reply.size()) return std::nullopt;
    return reply.substr(start + 1, close - start - 1);
  }
  if (reply.find(field_separator, start) != std::string_view::npos) return std::nullopt;
  std::string_view value = reply.substr(start);
  size_t last = value.find_last_not_of(blank);
  return value.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

}  // namespace mirdax::runtime
