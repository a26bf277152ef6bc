// The state table and a state return as JSON answers.
#include "states.hpp"

namespace states {

json::Node states_json() {
  json::Node out = json::Node::array();
  for (const Info& s : kInfo) {
    json::Node row = json::Node::object();
    row.set("code", s.code)
        .set("name", s.name)
        .set("kind", kind_name(s.kind))
        .set("community", s.community)
        .set("exact", s.exact)
        .set("note", s.note);
    out.push(std::move(row));
  }
  return out;
}

json::Node return_json(const Return& r) {
  json::Node out = json::Node::object();
  out.set("tax", r.tax)
      .set("local", r.local)
      .set("taxable", r.taxable)
      .set("ret_excluded", r.ret_excluded)
      .set("ss_excluded", r.ss_excluded)
      .set("rate", r.rate);
  return out;
}

namespace {

void read_pair(json::Reader& rd, Pair& out) {
  rd.array("a pair", [&](size_t i) {
    if (i < 2) out[i] = rd.f64();
    else rd.skip();
  });
}

}  // namespace

void read_facts(json::Reader& rd, Facts& f) {
  rd.object("struct StateFacts",
            {"fed_pension", "own_pension", "other_pension", "bailey_pension", "age", "ira", "conversion",
             "pension", "agi", "ti", "fed_tax", "fed_std", "wages", "interest", "dividends", "cap_gain",
             "st_net", "lt_net", "ss_gross", "ss_taxable", "idx", "year", "alive", "joint"},
            [&](std::string_view k) {
              if (k == "fed_pension") read_pair(rd, f.fed_pension);
              else if (k == "own_pension") read_pair(rd, f.own_pension);
              else if (k == "other_pension") read_pair(rd, f.other_pension);
              else if (k == "bailey_pension") read_pair(rd, f.bailey_pension);
              else if (k == "ira") read_pair(rd, f.ira);
              else if (k == "conversion") read_pair(rd, f.conversion);
              else if (k == "pension") read_pair(rd, f.pension);
              else if (k == "age")
                rd.array("a pair", [&](size_t i) {
                  if (i < 2) f.age[i] = rd.i32();
                  else rd.skip();
                });
              else if (k == "alive")
                rd.array("a pair", [&](size_t i) {
                  if (i < 2) f.alive[i] = rd.boolean();
                  else rd.skip();
                });
              else if (k == "agi") f.agi = rd.f64();
              else if (k == "ti") f.ti = rd.f64();
              else if (k == "fed_tax") f.fed_tax = rd.f64();
              else if (k == "fed_std") f.fed_std = rd.f64();
              else if (k == "wages") f.wages = rd.f64();
              else if (k == "interest") f.interest = rd.f64();
              else if (k == "dividends") f.dividends = rd.f64();
              else if (k == "cap_gain") f.cap_gain = rd.f64();
              else if (k == "st_net") f.st_net = rd.f64();
              else if (k == "lt_net") f.lt_net = rd.f64();
              else if (k == "ss_gross") f.ss_gross = rd.f64();
              else if (k == "ss_taxable") f.ss_taxable = rd.f64();
              else if (k == "idx") f.idx = rd.f64();
              else if (k == "year") f.year = rd.i32();
              else if (k == "joint") f.joint = rd.boolean();
            });
}

}  // namespace states
