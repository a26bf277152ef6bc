/*
 * Reads JSON text by pulling values on demand and writes JSON trees back as text. The typed
 * readers skip whitespace through peek(), consume bytes through get(), which tracks line and
 * column, and throw ReadError through fail() on a mismatch. A container is walked with
 * begin_object or begin_array, then next_key or next_item until false, then end_nested, which pops
 * the state the begin call pushed. For writing, Node::set and Node::push build a tree that dump()
 * serializes recursively, using format_number and append_quoted for its leaves.
 */
#include "json.hpp"

#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace json {

namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Appends code point `cp` as UTF-8.
void put_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Example: U+20AC splits into 0x2, 0x02 and 0x2C, giving the bytes E2 82 AC.
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when invalid.
size_t utf8_len(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  // The lead byte is read before any length check, so i must be below s.size().
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t n = s.size() - i;
  auto cont = [&](size_t k) { return (b(k) & 0xC0) == 0x80; };
  // C0 and C1 could only spell values below 0x80 in two bytes, so the range starts at C2 and those
  // two reach the final 0. The length is tested before cont() so that no byte past the end is
  // read.
  if (c >= 0xC2 && c <= 0xDF) return n >= 2 && cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (n < 3 || !cont(i + 1) || !cont(i + 2)) return 0;
    if (c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (n < 4 || !cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
    if (c == 0xF0 && b(i + 1) < 0x90) return 0;   // overlong
    if (c == 0xF4 && b(i + 1) >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

std::string to_valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    size_t n = utf8_len(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is given up, so a good character right after a broken sequence survives: E2
      // 41 becomes U+FFFD followed by "A".
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Reader

Reader::Reader(std::string_view text) : s_(text) {}

// Consumes one byte and moves the position used in error messages, so columns count bytes rather
// than characters. Code that rejects a byte calls this before fail(), which makes the reported
// position include the offending byte.
char Reader::get() {
  if (i_ >= s_.size()) fail("EOF while parsing a value");
  char c = s_[i_++];
  if (c == '\n') {
    ++line_;
    col_ = 0;
  } else {
    ++col_;
  }
  return c;
}

void Reader::ws() {
  while (i_ < s_.size() && is_ws(s_[i_])) get();
}

// Skips whitespace but leaves the next byte unconsumed. The result 0 stands for the end of the
// text, which callers test to choose an EOF message.
char Reader::peek() {
  ws();
  return i_ < s_.size() ? s_[i_] : 0;
}

void Reader::fail(const std::string& msg) const {
  throw ReadError(msg + " at line " + std::to_string(line_) + " column " + std::to_string(col_));
}

// Consumes the whole offending value before failing, so the reported position lies after it. A
// syntax fault inside that value is thrown first and replaces the type message.
void Reader::expected(std::string_view kind) {
  std::string what = describe_and_consume();
  fail("invalid type: " + what + ", expected " + std::string(kind));
}

// Checks the JSON number grammar byte by byte and returns the raw text, leaving conversion to the
// caller. Keeping the text lets the integer readers tell 1 from 1.0 and quote the input unchanged
// in errors.
std::string Reader::number_text() {
  ws();
  size_t start = i_;
  auto digit = [&]() { return i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9'; };
  if (i_ < s_.size() && s_[i_] == '-') get();
  if (!digit()) {
    if (i_ >= s_.size()) fail("EOF while parsing a value");
    get();
    fail("invalid number");
  }
  // A leading zero must be the entire integer part: 0 and 0.5 pass, while 012 fails at the 1.
  if (s_[i_] == '0') {
    get();
    if (digit()) {
      get();
      fail("invalid number");
    }
  } else {
    while (digit()) get();
  }
  if (i_ < s_.size() && s_[i_] == '.') {
    get();
    if (!digit()) {
      if (i_ < s_.size()) get();
      fail("invalid number");
    }
    while (digit()) get();
  }
  if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
    get();
    if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) get();
    if (!digit()) {
      if (i_ < s_.size()) get();
      fail("invalid number");
    }
    while (digit()) get();
  }
  return std::string(s_.substr(start, i_ - start));
}

namespace {

bool is_float_text(const std::string& t) { return t.find_first_of(".eE") != std::string::npos; }

// Parses an integer token known to hold only an optional '-' and digits.
// False on overflow of the 64-bit range.
bool parse_int(const std::string& t, bool& negative, uint64_t& magnitude) {
  negative = !t.empty() && t[0] == '-';
  magnitude = 0;
  for (size_t k = negative ? 1 : 0; k < t.size(); ++k) {
    uint64_t d = uint64_t(t[k] - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently. With magnitude
    // 1844674407370955161, a next digit of 5 gives exactly UINT64_MAX and passes, while 6 lowers
    // the limit to 1844674407370955160 and is refused.
    if (magnitude > (UINT64_MAX - d) / 10) return false;
    magnitude = magnitude * 10 + d;
  }
  return true;
}

}  // namespace

double Reader::f64() {
  char c = peek();
  if (c != '-' && !(c >= '0' && c <= '9')) expected("f64");
  std::string t = number_text();
  double v = std::strtod(t.c_str(), nullptr);
  // The grammar admits numbers too large for a double; strtod turns 1e999 into infinity, which is
  // caught here.
  if (!std::isfinite(v)) fail("number out of range");
  return v;
}

int32_t Reader::i32() {
  char c = peek();
  if (c != '-' && !(c >= '0' && c <= '9')) expected("i32");
  std::string t = number_text();
  if (is_float_text(t)) fail("invalid type: floating point `" + t + "`, expected i32");
  bool neg;
  uint64_t m;
  // The negative side reaches one further than the positive: -2147483648 is accepted and
  // 2147483648 is not.
  if (!parse_int(t, neg, m) || (neg ? m > 2147483648ull : m > 2147483647ull))
    fail("invalid value: integer `" + t + "`, expected i32");
  // The negation is done in 64 bits because the magnitude 2147483648 does not fit in an int32_t.
  return neg ? int32_t(-int64_t(m)) : int32_t(m);
}

uint32_t Reader::u32() {
  char c = peek();
  if (c != '-' && !(c >= '0' && c <= '9')) expected("u32");
  std::string t = number_text();
  if (is_float_text(t)) fail("invalid type: floating point `" + t + "`, expected u32");
  bool neg;
  uint64_t m;
  // A minus sign is tolerated only on zero, so -0 reads as 0 and -1 fails.
  if (!parse_int(t, neg, m) || (neg && m != 0) || m > 4294967295ull)
    fail("invalid value: integer `" + t + "`, expected u32");
  return uint32_t(m);
}

uint64_t Reader::index() {
  char c = peek();
  if (c != '-' && !(c >= '0' && c <= '9')) expected("usize");
  std::string t = number_text();
  if (is_float_text(t)) fail("invalid type: floating point `" + t + "`, expected usize");
  bool neg;
  uint64_t m;
  if (!parse_int(t, neg, m) || (neg && m != 0)) fail("invalid value: integer `" + t + "`, expected usize");
  return m;
}

bool Reader::boolean() {
  char c = peek();
  // substr stops at the end of the text, so a truncated literal simply compares unequal. What
  // follows the literal is not examined: in "truex" the x is left for the next call to reject.
  if (c == 't' && s_.substr(i_, 4) == "true") {
    for (int k = 0; k < 4; ++k) get();
    return true;
  }
  if (c == 'f' && s_.substr(i_, 5) == "false") {
    for (int k = 0; k < 5; ++k) get();
    return false;
  }
  if (c == 't' || c == 'f') {
    // A broken literal ("tru", "taxable") is a syntax fault, not a kind fault.
    get();
    fail("expected ident");
  }
  expected("a boolean");
}

// Returns false without consuming the value when it does not begin with n, so a caller can test
// for null first and then call a typed reader.
bool Reader::null() {
  if (peek() != 'n') return false;
  if (s_.substr(i_, 4) != "null") {
    get();
    fail("expected ident");
  }
  for (int k = 0; k < 4; ++k) get();
  return true;
}

std::string Reader::string() {
  if (peek() != '"') expected("a string");
  get();
  std::string out;
  for (;;) {
    if (i_ >= s_.size()) fail("EOF while parsing a string");
    char c = s_[i_];
    if (c == '"') {
      get();
      return out;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
      get();
      fail("control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (c != '\\') {
      size_t n = utf8_len(s_, i_);
      if (n == 0) {
        // Invalid UTF-8 in the request text is kept readable: U+FFFD stands in.
        out += "\xEF\xBF\xBD";
        get();
      } else {
        // A multi-byte character is copied whole, then passed through get() byte by byte to keep
        // the position right.
        out.append(s_.substr(i_, n));
        for (size_t k = 0; k < n; ++k) get();
      }
      continue;
    }
    get();
    char e = get();
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        auto hex4 = [&]() {
          uint32_t v = 0;
          for (int k = 0; k < 4; ++k) {
            char h = get();
            v <<= 4;
            if (h >= '0' && h <= '9') v |= uint32_t(h - '0');
            else if (h >= 'a' && h <= 'f') v |= uint32_t(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') v |= uint32_t(h - 'A' + 10);
            else fail("invalid escape");
          }
          return v;
        };
        uint32_t cp = hex4();
        // A low surrogate is valid only as the second half of a pair, so meeting one first is an
        // error.
        if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone leading surrogate in hex escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (i_ + 1 >= s_.size() || s_[i_] != '\\' || s_[i_ + 1] != 'u') {
            fail("unexpected end of hex escape");
          }
          get();
          get();
          uint32_t lo = hex4();
          if (lo < 0xDC00 || lo > 0xDFFF) fail("lone leading surrogate in hex escape");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        }
        put_utf8(out, cp);
        break;
      }
      default:
        fail("invalid escape");
    }
  }
}

// Builds the "found" half of a type error while reading past the value. Containers are walked
// fully by skip(), so malformed content inside them throws its own error instead of returning a
// description.
std::string Reader::describe_and_consume() {
  char c = peek();
  switch (c) {
    case 0:
      fail("EOF while parsing a value");
    case '"':
      return "string \"" + string() + "\"";
    case 't':
    case 'f':
      return boolean() ? "boolean `true`" : "boolean `false`";
    case 'n':
      null();
      return "null";
    case '{':
      skip();
      return "map";
    case '[':
      skip();
      return "sequence";
    default:
      if (c == '-' || (c >= '0' && c <= '9')) {
        std::string t = number_text();
        return (is_float_text(t) ? "floating point `" : "integer `") + t + "`";
      }
      get();
      fail("expected value");
  }
}

void Reader::begin_object(std::string_view what) { begin_nested('{', what); }

// The top of first_stack_ is true until the innermost container has yielded an entry, which
// decides whether a comma is due. After a true result the caller must read or skip the member's
// value before calling again, because the next call expects a comma or a closing brace.
bool Reader::next_key(std::string& key) {
  char c = peek();
  if (first_stack_.back()) {
    if (c == '}') {
      get();
      return false;
    }
    first_stack_.back() = false;
  } else {
    if (c == '}') {
      get();
      return false;
    }
    if (c != ',') {
      if (c == 0) fail("EOF while parsing an object");
      get();
      fail("expected `,` or `}`");
    }
    get();
    c = peek();
    // A comma has just been consumed, so another key is required and a closing brace is an error.
    if (c == '}') {
      get();
      fail("trailing comma");
    }
  }
  if (c != '"') {
    if (c == 0) fail("EOF while parsing an object");
    get();
    fail("key must be a string");
  }
  key = string();
  char colon = peek();
  if (colon != ':') {
    if (colon == 0) fail("EOF while parsing an object");
    get();
    fail("expected `:`");
  }
  get();
  return true;
}

void Reader::begin_array(std::string_view what) { begin_nested('[', what); }

// Enters an object or array opened by `open`; anything else is a type fault
// naming what the caller expected.
void Reader::begin_nested(char open, std::string_view what) {
  if (peek() != open) {
    std::string d = describe_and_consume();
    fail("invalid type: " + d + ", expected " + std::string(what));
  }
  // The limit also bounds the recursion of skip(), which goes one call deeper for each nested
  // container.
  if (depth_ >= kMaxDepth) fail("recursion limit exceeded");
  get();
  ++depth_;
  first_stack_.push_back(true);
}

// On true the reader stands before the item, which the caller must consume before the next call.
// On false the closing bracket has already been consumed and end_nested() is due.
bool Reader::next_item() {
  char c = peek();
  if (first_stack_.back()) {
    if (c == ']') {
      get();
      return false;
    }
    first_stack_.back() = false;
    if (c == 0) fail("EOF while parsing a list");
    return true;
  }
  if (c == ']') {
    get();
    return false;
  }
  if (c != ',') {
    if (c == 0) fail("EOF while parsing a list");
    get();
    fail("expected `,` or `]`");
  }
  get();
  if (peek() == ']') {
    get();
    fail("trailing comma");
  }
  return true;
}

// Must be called once for each successful begin call, after the walk has returned false. Leaving
// it out would keep the inner container's flag on top, and the outer walk would then misjudge its
// commas.
void Reader::end_nested() {
  first_stack_.pop_back();
  --depth_;
}

// Discards one value but still checks its syntax, because it goes through the same readers as a
// wanted value.
void Reader::skip() {
  char c = peek();
  switch (c) {
    case '{': {
      begin_object("a value");
      std::string key;
      while (next_key(key)) skip();
      end_nested();
      return;
    }
    case '[':
      begin_array("a value");
      while (next_item()) skip();
      end_nested();
      return;
    case '"':
      string();
      return;
    case 't':
    case 'f':
      boolean();
      return;
    case 'n':
      null();
      return;
    case 0:
      fail("EOF while parsing a value");
    default:
      if (c == '-' || (c >= '0' && c <= '9')) {
        number_text();
        return;
      }
      get();
      fail("expected value");
  }
}

// Call this after the top-level value has been read; the typed readers stop at its end and do not
// notice extra text.
void Reader::finish() {
  ws();
  if (i_ < s_.size()) {
    get();
    fail("trailing characters");
  }
}

// ---------------------------------------------------------------------------
// Writer

Node Node::nums(const double* p, size_t n) {
  Node a = array();
  a.arr_.reserve(n);
  for (size_t k = 0; k < n; ++k) a.arr_.emplace_back(p[k]);
  return a;
}

Node& Node::set(std::string key, Node v) {
  // Only a null node changes kind here, so a default-built Node becomes an object on its first
  // member. Setting a key again replaces its value.
  if (kind_ == Kind::Null) kind_ = Kind::Obj;
  obj_.insert_or_assign(std::move(key), std::move(v));
  return *this;
}

Node& Node::push(Node v) {
  if (kind_ == Kind::Null) kind_ = Kind::Arr;
  arr_.push_back(std::move(v));
  return *this;
}

const Node& Node::operator[](std::string_view key) const {
  // The function returns a reference, so the null for a missing key must outlive the call. Being a
  // Node itself, it also lets chained lookups through absent members end in null.
  static const Node kNull;  // immutable: the answer for a missing member
  auto it = obj_.find(key);
  return it == obj_.end() ? kNull : it->second;
}

std::string format_number(double v) {
  // JSON has no spelling for infinity or NaN, so both are written as null.
  if (!std::isfinite(v)) return "null";
  // Negative zero compares equal to 0 as well, so its sign is dropped.
  if (v == 0) return "0";
  char buf[40];
  if (v == std::floor(v) && std::fabs(v) < 1e21) {
    // A whole number prints its digits; within 2^63 the integer conversion
    // is exact and much cheaper than "%.0f".
    if (std::fabs(v) < 0x1p63) return std::to_string(static_cast<int64_t>(v));
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  // The fewest significant digits whose correctly rounded "%.*g" form reads
  // back as v; 17 always does. Away from a power of two the rounding interval
  // around v is symmetric, so once p digits read back every longer form does
  // too (the p-digit form is also a p'-digit one, and the nearest p'-digit
  // decimal is no farther from v): the fewest are found by halving the range,
  // a few formats instead of up to seventeen. At a power of two the interval
  // is narrower below than above, so each count is tried in turn.
  auto reads_back = [&](int prec) {
    // At most 17 digits, a sign, a point and a four-character exponent: the
    // form always fits.
    const int n = std::snprintf(buf, sizeof buf, "%.*g", prec, v);
    // The attempt stays in buf whether or not it reads back, so a later failed attempt overwrites
    // an earlier good one.
    return n > 0 && n < int(sizeof buf) && std::strtod(buf, nullptr) == v;
  };
  int frac_exp = 0;
  const bool power_of_two = std::frexp(std::fabs(v), &frac_exp) == 0.5;
  if (power_of_two) {
    // The loop breaks with the successful text still in buf, so nothing needs copying on this
    // branch.
    for (int prec = 1; prec <= 17; ++prec)
      if (reads_back(prec)) break;
  } else {
    int lo = 1, hi = 17;
    // Holds the shortest form that has read back so far; it stays empty when even 16 digits fail,
    // and the 17-digit form is then printed.
    char best[40] = "";
    // Computed amounts mostly need 16 or 17 digits: 16 is tried first, then
    // 15, and the halving goes on below only when both read back.
    for (const int prec : {16, 15}) {
      if (!reads_back(prec)) {
        // When 16 digits fail, lo and hi are both 17 and the search below does not run: 0.1 + 0.2
        // takes this path and prints 0.30000000000000004. When only 15 fail, both are 16.
        lo = prec + 1;
        break;
      }
      hi = prec;
      std::memcpy(best, buf, sizeof best);
    }
    while (lo < hi) {
      // For 0.1 the bracket starts at 1 to 15, and tries of 8, 4, 2 and 1 digits all read back,
      // leaving "0.1".
      const int mid = (lo + hi) / 2;
      if (reads_back(mid)) {
        hi = mid;
        std::memcpy(best, buf, sizeof best);
      } else {
        lo = mid + 1;
      }
    }
    if (best[0] != 0) std::memcpy(buf, best, sizeof buf);
    else std::snprintf(buf, sizeof buf, "%.*g", 17, v);
  }
  // "1e-07" -> "1e-7": drop the exponent's leading zeros, as JavaScript prints.
  std::string s = buf;
  size_t e = s.find('e');
  if (e != std::string::npos) {
    size_t d = e + 2;  // after the sign
    while (d + 1 < s.size() && s[d] == '0') s.erase(d, 1);
  }
  return s;
}

void append_quoted(std::string& out, std::string_view s) {
  static const char* kHex = "0123456789abcdef";
  out += '"';
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        // The cast matters where char is signed: a UTF-8 byte such as C3 would be negative and
        // wrongly count as a control character. Bytes from 0x80 up are copied unchanged, so the
        // output is valid UTF-8 only if the input was.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// Appends to one shared string at every level, so nested values need no temporary strings of their
// own. The recursion is as deep as the tree.
void Node::dump_to(std::string& out) const {
  switch (kind_) {
    case Kind::Null: out += "null"; return;
    case Kind::Bool: out += b_ ? "true" : "false"; return;
    case Kind::Int: out += std::to_string(i_); return;
    case Kind::Num: out += format_number(d_); return;
    case Kind::Str: append_quoted(out, s_); return;
    case Kind::Arr: {
      out += '[';
      bool first = true;
      for (const auto& v : arr_) {
        if (!first) out += ',';
        first = false;
        v.dump_to(out);
      }
      out += ']';
      return;
    }
    case Kind::Obj: {
      out += '{';
      bool first = true;
      for (const auto& [k, v] : obj_) {
        if (!first) out += ',';
        first = false;
        append_quoted(out, k);
        out += ':';
        v.dump_to(out);
      }
      out += '}';
      return;
    }
  }
}

std::string Node::dump() const {
  std::string out;
  dump_to(out);
  return out;
}

}  // namespace json
