#include "json.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "utf8.hpp"

namespace json {

const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  for (const auto& [k, v] : as_object())
    if (k == key) return &v;
  return nullptr;
}

namespace {

// More nested arrays and objects than this are refused, so input cannot drive the recursion.
constexpr int kMaxDepth = 64;

class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  std::optional<Value> document(std::string* error) {
    skip_ws();
    auto v = value(0);
    if (v) {
      skip_ws();
      if (i_ != s_.size()) v.reset(), fail("trailing characters");
    }
    if (!v && error) *error = error_ + " at byte " + std::to_string(i_);
    return v;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
  std::string error_;

  std::nullopt_t fail(const char* what) {
    if (error_.empty()) error_ = what;
    return std::nullopt;
  }
  void skip_ws() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  std::optional<Value> value(int depth) {
    if (i_ >= s_.size()) return fail("unexpected end");
    char c = s_[i_];
    if ((c == '{' || c == '[') && depth >= kMaxDepth) return fail("nesting too deep");
    if (c == '{') return object(depth);
    if (c == '[') return array(depth);
    if (c == '"') {
      auto str = string();
      if (!str) return std::nullopt;
      return Value(std::move(*str));
    }
    if (literal("true")) return Value(true);
    if (literal("false")) return Value(false);
    if (literal("null")) return Value(nullptr);
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    return fail("unexpected character");
  }

  std::optional<Value> number() {
    std::size_t start = i_;
    auto digits = [&] {
      std::size_t d = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      return i_ > d;
    };
    if (s_[i_] == '-') ++i_;
    if (i_ < s_.size() && s_[i_] == '0') ++i_;
    else if (!digits()) return fail("bad number");
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (!digits()) return fail("bad number");
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digits()) return fail("bad number");
    }
    std::string text(s_.substr(start, i_ - start));
    return Value(std::strtod(text.c_str(), nullptr));
  }

  bool hex4(unsigned* out) {
    if (s_.size() - i_ < 4) return false;
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s_[i_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= c - '0';
      else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
      else return false;
    }
    *out = v;
    return true;
  }

  std::optional<std::string> string() {
    ++i_;  // opening quote
    std::string out;
    for (;;) {
      // Copy the plain run in one go: texts here can be tens of megabytes.
      std::size_t run = i_;
      while (i_ < s_.size() && s_[i_] != '"' && s_[i_] != '\\' && static_cast<unsigned char>(s_[i_]) >= 0x20) ++i_;
      out.append(s_.data() + run, i_ - run);
      if (i_ >= s_.size()) return fail("unterminated string");
      char c = s_[i_++];
      if (c == '"') return out;
      if (c != '\\') return fail("control character in string");
      if (i_ >= s_.size()) return fail("unterminated string");
      char e = s_[i_++];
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
          unsigned cp;
          if (!hex4(&cp)) return fail("bad \\u escape");
          if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
            std::size_t save = i_;
            i_ += 2;
            unsigned lo;
            if (hex4(&lo) && lo >= 0xDC00 && lo <= 0xDFFF) cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            else i_ = save;
          }
          // A lone surrogate (JSON.stringify keeps them) has no UTF-8 form.
          if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
          utf8::append(out, cp);
          break;
        }
        default: return fail("bad escape");
      }
    }
  }

  std::optional<Value> array(int depth) {
    ++i_;
    Array out;
    skip_ws();
    if (i_ < s_.size() && s_[i_] == ']') return ++i_, Value(std::move(out));
    for (;;) {
      skip_ws();
      auto v = value(depth + 1);
      if (!v) return std::nullopt;
      out.push_back(std::move(*v));
      skip_ws();
      if (i_ < s_.size() && s_[i_] == ',') { ++i_; continue; }
      if (i_ < s_.size() && s_[i_] == ']') return ++i_, Value(std::move(out));
      return fail("expected , or ]");
    }
  }

  std::optional<Value> object(int depth) {
    ++i_;
    Object out;
    skip_ws();
    if (i_ < s_.size() && s_[i_] == '}') return ++i_, Value(std::move(out));
    for (;;) {
      skip_ws();
      if (i_ >= s_.size() || s_[i_] != '"') return fail("expected a key");
      auto key = string();
      if (!key) return std::nullopt;
      skip_ws();
      if (i_ >= s_.size() || s_[i_] != ':') return fail("expected :");
      ++i_;
      skip_ws();
      auto v = value(depth + 1);
      if (!v) return std::nullopt;
      for (const auto& [k, _] : out)
        if (k == *key) return fail("duplicate key");
      out.emplace_back(std::move(*key), std::move(*v));
      skip_ws();
      if (i_ < s_.size() && s_[i_] == ',') { ++i_; continue; }
      if (i_ < s_.size() && s_[i_] == '}') return ++i_, Value(std::move(out));
      return fail("expected , or }");
    }
  }
};

void write_string(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') { out += '\\'; out += static_cast<char>(c); ++i; continue; }
    if (c < 0x20) {
      static const char* hex = "0123456789abcdef";
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += "\\u00"; out += hex[c >> 4]; out += hex[c & 15];
      }
      ++i;
      continue;
    }
    if (c < 0x80) {
      std::size_t run = i;
      while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) < 0x80 &&
             s[i] != '"' && s[i] != '\\')
        ++i;
      out.append(s.data() + run, i - run);
      continue;
    }
    std::size_t n = utf8::sequence_length(s.substr(i));
    if (n == 0) { out += "\xEF\xBF\xBD"; ++i; continue; }
    out.append(s.data() + i, n);
    i += n;
  }
  out += '"';
}

void write_value(std::string& out, const Value& v) {
  if (v.is_null()) out += "null";
  else if (v.is_bool()) out += v.as_bool() ? "true" : "false";
  else if (v.is_number()) {
    double d = v.as_number();
    if (!std::isfinite(d)) { out += "null"; return; }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    out += buf;
  } else if (v.is_string()) write_string(out, v.as_string());
  else if (v.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& e : v.as_array()) {
      if (!first) out += ',';
      first = false;
      write_value(out, e);
    }
    out += ']';
  } else {
    out += '{';
    bool first = true;
    for (const auto& [k, e] : v.as_object()) {
      if (!first) out += ',';
      first = false;
      write_string(out, k);
      out += ':';
      write_value(out, e);
    }
    out += '}';
  }
}

}  // namespace

std::optional<Value> parse(std::string_view text, std::string* error) { return Reader(text).document(error); }

std::string write(const Value& v) {
  std::string out;
  write_value(out, v);
  return out;
}

}  // namespace json
