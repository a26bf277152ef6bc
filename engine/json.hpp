// The engine's own JSON reader and writer.
//
// Reading is a streaming, typed binding: callers walk the request text with a
// `json::Reader` and bind each known key straight into their record. Unknown
// keys are skipped without allocating. Every fault throws `json::ReadError`
// whose text ends in " at line L column C"; `api::call` turns it into the
// answer "Couldn't read the input: ...". Nothing else throws.
//
// Writing builds a small tree of `json::Node` and dumps it compactly with
// object keys in ascending byte order; whole numbers given as integers are
// written as integers, other numbers in their shortest round-trip form, and
// non-finite numbers as `null`.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json {

// A read fault; `what()` is the full description including the position.
class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Nesting deeper than this is refused ("recursion limit exceeded"), so no input
// can drive the reader's recursion without bound.
inline constexpr int kMaxDepth = 128;

class Reader {
 public:
  explicit Reader(std::string_view text);

  // Primitive reads. `expected` kinds in messages: f64, i32, u32, u64 (index),
  // a boolean, a string.
  double f64();
  int32_t i32();
  uint32_t u32();
  uint64_t index();
  bool boolean();
  std::string string();

  // True (and the `null` consumed) when the next value is JSON null.
  bool null();

  // Reads an object. `known` lists the keys the record binds; a known key given
  // twice is a "duplicate field" fault. For each known key `on_key(key)` is
  // called with the reader positioned at its value and must consume it;
  // unknown keys are skipped. `what` names the record in type faults
  // ("struct Household").
  template <class F>
  void object(std::string_view what, std::initializer_list<std::string_view> known, F&& on_key);

  // Reads an array, calling `on_item(i)` for each element; the callback must
  // consume exactly one value (it may call `skip()`).
  template <class F>
  void array(std::string_view what, F&& on_item);

  // Skips one value of any kind (depth-limited, no allocation).
  void skip();

  // Peeks the first character of the next value ('{', '[', '"', 't', 'f', 'n',
  // or a digit/'-'); 0 at end of input.
  char peek();

  // Only whitespace may follow the top-level value.
  void finish();

  // Throws ReadError with `msg` + " at line L column C" (the current position).
  [[noreturn]] void fail(const std::string& msg) const;

  // Describes the next value for an "invalid type" fault ("string \"8000\"",
  // "integer `5`", "map", "sequence", "null", "boolean `true`") and consumes it.
  std::string describe_and_consume();

 private:
  // Object/array plumbing shared by the templates.
  void begin_object(std::string_view what);
  bool next_key(std::string& key);  // false at '}'
  void begin_array(std::string_view what);
  void begin_nested(char open, std::string_view what);
  bool next_item();  // false at ']'
  void end_nested();

  std::string number_text();  // raw number token, consumed
  void ws();
  char get();
  [[noreturn]] void expected(std::string_view kind);

  std::string_view s_;
  size_t i_ = 0;
  int line_ = 1;
  int col_ = 0;  // characters consumed on the current line
  int depth_ = 0;
  std::vector<bool> first_stack_;
};

template <class F>
void Reader::object(std::string_view what, std::initializer_list<std::string_view> known, F&& on_key) {
  begin_object(what);
  uint64_t seen = 0;  // one bit per entry of `known` (records have < 64 keys)
  std::string key;
  while (next_key(key)) {
    size_t k = 0;
    for (auto name : known) {
      if (name == key) break;
      ++k;
    }
    if (k == known.size()) {
      skip();
      continue;
    }
    if (k < 64 && (seen >> k & 1)) fail("duplicate field `" + key + "`");
    if (k < 64) seen |= uint64_t(1) << k;
    on_key(std::string_view(key));
  }
  end_nested();
}

template <class F>
void Reader::array(std::string_view what, F&& on_item) {
  begin_array(what);
  size_t i = 0;
  while (next_item()) on_item(i++);
  end_nested();
}

// ---------------------------------------------------------------------------
// Writing

class Node {
 public:
  enum class Kind : uint8_t { Null, Bool, Int, Num, Str, Arr, Obj };

  Node() = default;  // null
  Node(std::nullptr_t) {}
  Node(bool b) : kind_(Kind::Bool), b_(b) {}
  Node(int v) : kind_(Kind::Int), i_(v) {}
  Node(long v) : kind_(Kind::Int), i_(v) {}
  Node(long long v) : kind_(Kind::Int), i_(v) {}
  Node(unsigned v) : kind_(Kind::Int), i_(v) {}
  Node(unsigned long v) : kind_(Kind::Int), i_(static_cast<int64_t>(v)) {}
  Node(unsigned long long v) : kind_(Kind::Int), i_(static_cast<int64_t>(v)) {}
  Node(double v) : kind_(Kind::Num), d_(v) {}
  Node(const char* s) : kind_(Kind::Str), s_(s) {}
  Node(std::string s) : kind_(Kind::Str), s_(std::move(s)) {}
  Node(std::string_view s) : kind_(Kind::Str), s_(s) {}

  static Node object() { Node n; n.kind_ = Kind::Obj; return n; }
  static Node array() { Node n; n.kind_ = Kind::Arr; return n; }
  // An array of numbers.
  static Node nums(const double* p, size_t n);
  template <class C>
  static Node nums(const C& c) { return nums(c.data(), c.size()); }

  // Object member (replaces an existing key). Returns *this for chaining.
  Node& set(std::string key, Node v);
  // Array element. Returns *this for chaining.
  Node& push(Node v);

  Kind kind() const { return kind_; }
  size_t size() const { return kind_ == Kind::Obj ? obj_.size() : arr_.size(); }
  // Member lookup for tests and composition; null node when absent.
  const Node& operator[](std::string_view key) const;
  const Node& at(size_t i) const { return arr_.at(i); }
  double num() const { return kind_ == Kind::Int ? double(i_) : d_; }
  const std::string& str() const { return s_; }

  std::string dump() const;
  void dump_to(std::string& out) const;

 private:
  Kind kind_ = Kind::Null;
  bool b_ = false;
  int64_t i_ = 0;
  double d_ = 0;
  std::string s_;
  std::vector<Node> arr_;
  std::map<std::string, Node, std::less<>> obj_;  // byte order of keys
};

// Shortest text that reads back to the same double ("0.1", "202.9", "1e+21");
// integral values below 1e21 print without a fraction ("12400"); non-finite
// prints "null".
std::string format_number(double v);

// Appends `s` as a JSON string literal (quotes, escapes, control characters).
void append_quoted(std::string& out, std::string_view s);

// Replaces invalid UTF-8 sequences by U+FFFD.
std::string to_valid_utf8(std::string_view s);

}  // namespace json
