// A prepared SELECT run again with new parameter values gives what a fresh query gives, sees
// what others changed meanwhile, and never stands in the way of DDL.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/components/component_test_support.h"
#include "engine/components/query_component.h"
#include "engine/components/sql_table_dataset.h"
#include "engine/disk/disk_test_util.h"
#include "engine/storage/local_cursor.h"
#include "engine/storage/table_data.h"

namespace krb::componenttest {
namespace {

// One parameter value; `null` sets the parameter to NULL of the type.
struct Value {
  enum Kind { Int, Text, Float, Large } kind;
  double number = 0;
  std::string text;
  bool null = false;
};
Value I(int v) { return {Value::Int, static_cast<double>(v), {}, false}; }
Value F(double v) { return {Value::Float, v, {}, false}; }
Value L(int v) { return {Value::Large, static_cast<double>(v), {}, false}; }
Value S(std::string v) { return {Value::Text, 0, std::move(v), false}; }
Value NullInt() { return {Value::Int, 0, {}, true}; }

void SetValue(db::TParam& p, const Value& v) {
  if (v.kind == Value::Int) p.SetAsInteger(static_cast<int>(v.number));
  else if (v.kind == Value::Float) p.SetAsFloat(v.number);
  else if (v.kind == Value::Large) p.SetAsLargeInt(static_cast<std::int64_t>(v.number));
  else p.SetAsString(v.text);
  if (v.null) p.Clear();
}

// ANIMALS (ID the primary key) with a second key index on NAME.
class PreparedSelectTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    component = db.Component();
    component->Open();
    CreateAnimals(db.Alias(), name);
    TKRBTable t;
    UseTable(t, db.Alias(), name);
    t.Open();
    AddAnimal(t, "Kiki", 93);
    AddAnimal(t, "Bella", 95);
    AddAnimal(t, "kiki", 90);
    AddAnimal(t, "Hansi", 93);
    t.Close();
    Exec("create index BY_NAME on " + name + " (NAME)");
    Exec("create index BY_NAME_POINTS on " + name + " (NAME, POINTS)");
  }
  void TearDown() override { component.reset(); }

  void Exec(const std::string& sql) {
    TKRBQuery q;
    q.SetDatabaseName(db.Alias());
    q.SQL().Add(sql);
    q.ExecSQL();
  }
  // True when `sql` ran through on a thread of its own.
  bool ExecOnAnotherThread(const std::string& sql) {
    bool done = false;
    std::thread([&] {
      try {
        Exec(sql);
        done = true;
      } catch (const EKRBException&) {
      }
    }).join();
    return done;
  }
  // The result as text: the columns with their types, then the rows; or the error's code.
  static std::string Dump(TKRBQuery& q) {
    try {
      q.Open();
    } catch (const EKRBException& e) {
      return "error " + std::to_string(e.NativeError());
    }
    std::string text;
    for (int i = 0; i < q.FieldCount(); ++i)
      text += q.Fields()[i].FieldName() + ":" + std::to_string(q.Fields()[i].DataType()) + " ";
    for (q.First(); !q.Eof(); q.Next()) {
      text += "\n";
      for (int i = 0; i < q.FieldCount(); ++i)
        text += (q.Fields()[i].IsNull() ? std::string("NULL") : q.Fields()[i].AsString()) + "|";
    }
    q.Close();
    return text;
  }
  void PrepareQuery(TKRBQuery& q, const std::string& sql) {
    q.SetDatabaseName(db.Alias());
    q.SQL().Add(sql);
    q.Prepare();
  }
  std::string Fresh(const std::string& sql, const std::vector<std::pair<std::string, Value>>& values) {
    TKRBQuery q;
    q.SetDatabaseName(db.Alias());
    q.SQL().Add(sql);
    for (const auto& [param, value] : values) SetValue(q.ParamByName(param), value);
    return Dump(q);
  }
  // One step of a prepared query run again: `change` (SQL) first, then the new values; returns
  // the prepared query's result beside a fresh query's.
  std::pair<std::string, std::string> RunAgain(TKRBQuery& prepared, const std::string& sql,
                                               const std::vector<std::pair<std::string, Value>>& values,
                                               const std::string& change) {
    if (!change.empty()) Exec(change);
    for (const auto& [param, value] : values) SetValue(prepared.ParamByName(param), value);
    std::string kept = Dump(prepared);
    return {kept, Fresh(sql, values)};
  }

  TestDatabase db{GetParam()};
  std::unique_ptr<TKRBDatabase> component;
  std::string name = componenttest::Fresh("ANIMALS");
};

TEST_P(PreparedSelectTest, EachRunGivesWhatAFreshQueryGives) {
  struct Case {
    std::string sql;
    std::vector<std::vector<std::pair<std::string, Value>>> runs;
  };
  const std::string t = name;
  const std::vector<Case> cases = {
      {"select NAME from " + t + " where ID = :A", {{{"A", I(1)}}, {{"A", I(3)}}, {{"A", I(99)}}, {{"A", NullInt()}},
                                                   {{"A", I(2)}}, {{"A", S("4")}}, {{"A", S("x")}}, {{"A", S("1")}}}},
      {"select * from " + t + " where ID = :A", {{{"A", I(2)}}, {{"A", I(4)}}, {{"A", I(0)}}}},
      {"select NAME, NAME, POINTS, ID as NAME from " + t + " where ID = :A", {{{"A", I(1)}}, {{"A", I(4)}}}},
      {"select ID, NAME as N, POINTS + :B as P2, :B as B from " + t + " where POINTS >= :A",
       {{{"A", I(93)}, {"B", I(1)}}, {{"A", I(95)}, {"B", I(-5)}}, {{"A", I(96)}, {"B", I(0)}}}},
      {"select ID from " + t + " where NAME = :S",
       {{{"S", S("Kiki")}}, {{"S", S("kiki")}}, {{"S", S("")}}, {{"S", S("Bella")}}, {{"S", S("KIKI")}}}},
      {"select ID from " + t + " where NAME like :S or ID = :A",
       {{{"S", S("K%")}, {"A", I(2)}}, {{"S", S("%i")}, {"A", I(0)}}}},
      {"select NAME from " + t + " where ID between :A and :B and POINTS <> :C",
       {{{"A", I(1)}, {"B", I(3)}, {"C", I(95)}}, {{"A", I(2)}, {"B", I(4)}, {"C", I(90)}}}},
      {"select NAME from " + t + " where ID = :A and POINTS = :B", {{{"A", I(1)}, {"B", I(93)}}, {{"A", I(1)}, {"B", I(90)}}}},
      // The index search planned at the first run serves the next ones only while every value
      // still makes a key: a fraction no integer column holds, a text longer than its column.
      {"select NAME from " + t + " where ID = :A", {{{"A", F(2)}}, {{"A", F(2.5)}}, {{"A", F(3)}}, {{"A", F(-1)}}}},
      {"select NAME from " + t + " where POINTS = :A and ID > :B",
       {{{"A", F(93)}, {"B", F(0)}}, {{"A", F(93)}, {"B", F(1.5)}}, {{"A", F(93.5)}, {"B", F(0)}}}},
      {"select ID from " + t + " where NAME = :S and POINTS = :P",
       {{{"S", S("Kiki")}, {"P", I(93)}}, {{"S", S("kiki")}, {"P", I(90)}}, {{"S", S("kiki")}, {"P", I(93)}},
        {{"S", S("Kiki but far too long for the column")}, {"P", I(93)}}, {{"S", S("Hansi")}, {"P", I(93)}}}},
      {"select ID from " + t + " where POINTS = :P and NAME = :S and ID between :A and :B",
       {{{"P", I(93)}, {"S", S("Hansi")}, {"A", I(1)}, {"B", I(4)}},
        {{"P", I(93)}, {"S", S("Hansi")}, {"A", I(1)}, {"B", I(3)}},
        {{"P", I(93)}, {"S", S("Kiki")}, {"A", I(1)}, {"B", I(3)}}}},
      // A parameter's value keeps its own type from run to run, whatever the last run's was
      // (also one of the same size: a float, then a large integer).
      {"select NAME, :A as V from " + t + " where ID = :A",
       {{{"A", F(2)}}, {{"A", L(3)}}, {{"A", I(1)}}, {{"A", F(4)}}, {{"A", NullInt()}}, {{"A", L(2)}},
        {{"A", S("3")}}, {{"A", L(4)}}, {{"A", F(2.5)}}}},
      // A text parameter cast in the condition and shown, then of other types; two parameters of
      // which one changes its type or goes NULL while the other keeps its own.
      {"select NAME, cast(:S as Integer) as C from " + t + " where ID = cast(:S as Integer)",
       {{{"S", S("1")}}, {{"S", S("3")}}, {{"S", I(2)}}, {{"S", NullInt()}}, {{"S", S("4")}}, {{"S", F(4)}}}},
      {"select NAME, POINTS from " + t + " where ID = :A and POINTS >= :B",
       {{{"A", I(1)}, {"B", I(90)}}, {{"A", L(3)}, {"B", I(90)}}, {{"A", I(3)}, {"B", I(91)}},
        {{"A", I(4)}, {"B", F(93.5)}}, {{"A", I(4)}, {"B", NullInt()}}, {{"A", NullInt()}, {"B", I(0)}},
        {{"A", I(2)}, {"B", I(0)}}, {{"A", I(2)}, {"B", I(95)}}}},
      // Shapes that are parsed again for every run.
      {"select count(*) as N from " + t + " where POINTS > :A", {{{"A", I(90)}}, {{"A", I(93)}}}},
      {"select NAME from " + t + " where ID = :A order by NAME", {{{"A", I(1)}}, {{"A", I(2)}}}},
      {"select distinct POINTS from " + t + " where ID > :A", {{{"A", I(0)}}, {{"A", I(2)}}}},
      {"select NAME from " + t + " where ID in (select ID from " + t + " where POINTS = :A)",
       {{{"A", I(93)}}, {{"A", I(95)}}}},
      // Columns copied from the record beside a memo, NULLs and an expression.
      {"select T, ID, W, ID * :A as X, W as W2 from " + t + "_M where ID >= :A",
       {{{"A", I(1)}}, {{"A", I(2)}}, {{"A", I(3)}}, {{"A", NullInt()}}}},
  };
  Exec("create table " + t + "_M (ID Integer, T Memo, W VarChar(3))");
  Exec("insert into " + t + "_M (ID, T, W) values (1, 'lang', 'ab')");
  Exec("insert into " + t + "_M (ID, T, W) values (2, NULL, 'xyz')");
  Exec("insert into " + t + "_M (ID, T, W) values (3, 'kurz', NULL)");
  for (const Case& c : cases) {
    TKRBQuery prepared;
    PrepareQuery(prepared, c.sql);
    for (const auto& run : c.runs) {
      for (const auto& [param, value] : run) SetValue(prepared.ParamByName(param), value);
      const std::string fresh = Fresh(c.sql, run);
      EXPECT_EQ(Dump(prepared), fresh) << c.sql << " with " << run.front().first;
    }
  }
}

// Every shape of SELECT keeps its parse between runs and builds its operators from it anew:
// each run with new values gives what a fresh query gives.
TEST_P(PreparedSelectTest, EveryShapeRunAgainGivesWhatAFreshQueryGives) {
  const std::string t = name;
  const std::string o = name + "_O";
  Exec("create table " + o + " (ANIMAL Integer, OWNER VarChar(10), SINCE Integer)");
  for (const char* row : {"1, 'Anna', 2001", "2, 'Bert', 2003", "2, 'Carl', 2005", "4, 'Dora', 2001", "7, 'Emil', 2002"})
    Exec("insert into " + o + " (ANIMAL, OWNER, SINCE) values (" + row + ")");
  using Run = std::vector<std::pair<std::string, Value>>;
  const std::vector<std::pair<std::string, std::vector<Run>>> cases = {
      {"select A.NAME, O.OWNER from " + t + " A join " + o + " O on O.ANIMAL = A.ID where O.SINCE > :Y order by 2",
       {{{"Y", I(2000)}}, {{"Y", I(2002)}}, {{"Y", I(2010)}}, {{"Y", NullInt()}}, {{"Y", I(2001)}}}},
      {"select A.NAME, O.OWNER from " + t + " A left join " + o + " O on O.ANIMAL = A.ID and O.SINCE < :Y order by 1, 2",
       {{{"Y", I(2004)}}, {{"Y", I(2002)}}, {{"Y", I(2000)}}}},
      {"select A.NAME, O.OWNER from " + t + " A, " + o + " O where O.ANIMAL = A.ID and A.POINTS = :P order by 2",
       {{{"P", I(93)}}, {{"P", I(95)}}, {{"P", I(0)}}}},
      {"select O.OWNER from " + o + " O right join " + t + " A on A.ID = O.ANIMAL where A.POINTS >= :P order by 1",
       {{{"P", I(93)}}, {{"P", I(95)}}}},
      {"select count(*) as N from " + t + " A cross join " + o + " O where O.SINCE > :Y and A.NAME <> :S",
       {{{"Y", I(2001)}, {"S", S("Kiki")}}, {{"Y", I(2004)}, {"S", S("Bella")}}}},
      {"select POINTS, count(*) as N, sum(ID * :K) as S from " + t + " group by POINTS having count(*) >= :M order by 1",
       {{{"K", I(1)}, {"M", I(1)}}, {{"K", I(10)}, {"M", I(2)}}, {{"K", I(0)}, {"M", I(3)}}}},
      {"select max(POINTS) as M, count(distinct NAME) as D from " + t + " where ID <> :A",
       {{{"A", I(2)}}, {{"A", I(1)}}}},
      {"select distinct POINTS from " + t + " where ID >= :A order by POINTS desc", {{{"A", I(1)}}, {{"A", I(3)}}}},
      {"select top 2 NAME, POINTS from " + t + " where POINTS < :P order by POINTS desc, NAME",
       {{{"P", I(100)}}, {{"P", I(94)}}, {{"P", I(91)}}}},
      {"select NAME from " + t + " where ID in (select ANIMAL from " + o + " where SINCE >= :Y) order by NAME",
       {{{"Y", I(2001)}}, {{"Y", I(2003)}}, {{"Y", I(2099)}}}},
      {"select NAME from " + t + " A where exists (select OWNER from " + o + " where SINCE = :Y and ANIMAL = 2)",
       {{{"Y", I(2003)}}, {{"Y", I(2004)}}}},
      {"select NAME, (select count(*) from " + o + " where SINCE < :Y) as C from " + t + " where ID = 1",
       {{{"Y", I(2002)}}, {{"Y", I(2004)}}}},
      {"select S.OWNER from (select OWNER, SINCE from " + o + " where SINCE <> :Y) S order by 1",
       {{{"Y", I(2001)}}, {{"Y", I(2005)}}}},
      {"select NAME from " + t + " where POINTS = :P union select OWNER from " + o + " where SINCE = :Y order by 1",
       {{{"P", I(93)}, {"Y", I(2001)}}, {{"P", I(95)}, {"Y", I(2003)}}}},
      {"select ID from " + t + " where POINTS > :P except select ANIMAL from " + o,
       {{{"P", I(90)}}, {{"P", I(94)}}}},
      {"select POINTS, count(*) as N from " + t + " where ID in (:A, :B, 3) group by POINTS",
       {{{"A", I(1)}, {"B", I(2)}}, {{"A", I(4)}, {"B", I(4)}}, {{"A", I(9)}, {"B", NullInt()}}}},
      // A running sum starts again with each run (a tree built anew, a kept read).
      {"select ID, cumsum(POINTS) as C from " + t + " where ID <= :A order by ID", {{{"A", I(2)}}, {{"A", I(3)}}}},
      {"select ID, cumsum(POINTS) as C from " + t + " where ID <= :A", {{{"A", I(2)}}, {{"A", I(3)}}}},
  };
  for (const auto& [sql, runs] : cases) {
    TKRBQuery prepared;
    PrepareQuery(prepared, sql);
    for (const Run& run : runs) {
      for (const auto& [param, value] : run) SetValue(prepared.ParamByName(param), value);
      const std::string fresh = Fresh(sql, run);
      EXPECT_EQ(Dump(prepared), fresh) << sql << " with " << run.front().first;
      EXPECT_EQ(fresh.rfind("error", 0), std::string::npos) << sql << ": " << fresh;
    }
  }
}

// A join of two tables keeps its tree and its open tables between runs: each run gives what a
// fresh query gives, whatever the values, the rows written, the indexes made or dropped between
// runs (the join searching the inner table's index or hashing its rows), and an outer join's row
// without a partner has NULLs where the partner's columns are.
TEST_P(PreparedSelectTest, AKeptJoinGivesWhatAFreshQueryGives) {
  const std::string t = name;
  const std::string o = name + "_O";
  // IDs 5 to 20 beside the four of SetUp: one driving row is few enough to search the inner
  // table's index.
  for (int i = 5; i <= 20; ++i) Exec("insert into " + t + " (NAME, POINTS) values ('N" + std::to_string(i) + "', 90)");
  Exec("create table " + o + " (ANIMAL Integer, SINCE Integer, OWNER VarChar(10))");
  Exec("create unique index O_KEY on " + o + " (ANIMAL, SINCE)");
  for (const char* row : {"1, 2001, 'Anna'", "2, 2003, 'Bert'", "2, 2005, 'Carl'", "4, 2001, 'Dora'", "77, 2002, 'Emil'",
                          "99, 2001, 'Xaver'"})
    Exec("insert into " + o + " (ANIMAL, SINCE, OWNER) values (" + row + ")");
  struct Step {
    std::vector<std::pair<std::string, Value>> values;
    std::string change;                // SQL run before the step
    std::optional<std::string> rows;  // the rows expected (after the line of the columns)
  };
  const std::string point = "select O.OWNER, A.NAME from " + o + " O join " + t +
                            " A on A.ID = O.ANIMAL where O.ANIMAL = :A and O.SINCE = :B";
  const std::string left = "select O.OWNER, A.NAME, A.POINTS + :K as P from " + o + " O left join " + t +
                           " A on A.ID = O.ANIMAL where O.SINCE = :B";
  const std::vector<std::pair<std::string, std::vector<Step>>> cases = {
      {point,
       {{{{"A", I(2)}, {"B", I(2003)}}, "", "Bert|Bella|"},
        {{{"A", I(99)}, {"B", I(2001)}}, "", ""},
        {{{"A", I(2)}, {"B", I(2004)}}, "", ""},
        {{{"A", NullInt()}, {"B", I(2003)}}, "", ""},
        {{{"A", S("2")}, {"B", I(2005)}}, "", "Carl|Bella|"},
        {{{"A", I(99)}, {"B", I(2001)}}, "update " + o + " set ANIMAL = 3 where OWNER = 'Xaver'", ""},
        {{{"A", I(3)}, {"B", I(2001)}}, "", "Xaver|kiki|"},
        {{{"A", I(2)}, {"B", I(2003)}}, "update " + t + " set NAME = 'Bello' where ID = 2", "Bert|Bello|"},
        {{{"A", I(2)}, {"B", I(2003)}}, "update " + o + " set OWNER = 'Berta' where OWNER = 'Bert'", "Berta|Bello|"},
        // Without an index on the inner key the inner rows are hashed: each run hashes them anew.
        {{{"A", I(2)}, {"B", I(2003)}}, "drop index " + t + ".PK_" + t, "Berta|Bello|"},
        {{{"A", I(2)}, {"B", I(2003)}}, "update " + t + " set NAME = 'Bella' where ID = 2", "Berta|Bella|"},
        {{{"A", I(77)}, {"B", I(2002)}}, "", ""},
        {{{"A", I(77)}, {"B", I(2002)}}, "update " + t + " set ID = 77 where ID = 20", "Emil|N20|"},
        {{{"A", I(4)}, {"B", I(2001)}}, "create index BY_ID on " + t + " (ID)", "Dora|Hansi|"},
        {{{"A", I(4)}, {"B", I(2001)}}, "delete from " + t + " where ID = 4", ""}}},
      // A driving row without a partner: its partner's NAME is NULL.
      {left,
       {{{{"B", I(2001)}, {"K", I(1)}}, "", "Anna|Kiki|94|\nDora|NULL|1|\nXaver|kiki|91|"},
        {{{"B", I(2002)}, {"K", I(1)}}, "", "Emil|N20|91|"},
        {{{"B", I(2002)}, {"K", I(1)}}, "update " + o + " set ANIMAL = 78 where ANIMAL = 77", "Emil|NULL|1|"},
        {{{"B", I(2001)}, {"K", I(0)}}, "delete from " + t + " where ID = 1", "Anna|NULL|0|\nDora|NULL|0|\nXaver|kiki|90|"},
        {{{"B", I(2001)}, {"K", I(0)}}, "insert into " + o + " (ANIMAL, SINCE, OWNER) values (5, 2001, 'Fritz')",
         "Anna|NULL|0|\nDora|NULL|0|\nXaver|kiki|90|\nFritz|N5|90|"},
        {{{"B", I(2009)}, {"K", I(0)}}, "", ""}}},
      {"select A.NAME, O.OWNER from " + t + " A left join " + o + " O on O.ANIMAL = A.ID and O.SINCE > :Y where A.ID <= :A",
       {{{{"Y", I(2002)}, {"A", I(4)}}}, {{{"Y", I(2000)}, {"A", I(3)}}}, {{{"Y", NullInt()}, {"A", I(4)}}}}},
      {"select O.OWNER, A.NAME from " + t + " A right join " + o + " O on A.ID = O.ANIMAL where O.SINCE >= :Y",
       {{{{"Y", I(2002)}}}, {{{"Y", I(2000)}}}, {{{"Y", I(2010)}}}}},
      {"select A.ID, O.OWNER from " + t + " A full join " + o + " O on O.ANIMAL = A.ID and O.SINCE = :Y",
       {{{{"Y", I(2001)}}}, {{{"Y", I(2005)}}}}},
      {"select A.NAME, O.OWNER from " + t + " A, " + o + " O where O.ANIMAL = A.ID and A.POINTS + O.SINCE > :X",
       {{{{"X", I(2090)}}}, {{{"X", I(2094)}}}, {{{"X", I(3000)}}}}},
      {"select * from " + o + " O join " + t + " A on A.ID = O.ANIMAL where A.POINTS = :P",
       {{{{"P", I(90)}}}, {{{"P", I(93)}}}}},
      // The inner row found by one search of a unique index still has to pass its table's filter.
      {point + " and A.POINTS > :P",
       {{{{"A", I(2)}, {"B", I(2003)}, {"P", I(90)}}, "create unique index U_ID on " + t + " (ID)", "Berta|Bella|"},
        {{{"A", I(2)}, {"B", I(2003)}, {"P", I(95)}}, "", ""},
        {{{"A", I(2)}, {"B", I(2005)}, {"P", I(94)}}, "", "Carl|Bella|"},
        {{{"A", I(2)}, {"B", I(2005)}, {"P", I(94)}}, "update " + t + " set POINTS = 80 where ID = 2", ""}}},
      // A running sum starts again with each run.
      {"select O.OWNER, cumsum(A.POINTS) as C from " + o + " O join " + t + " A on A.ID = O.ANIMAL where O.SINCE < :Y",
       {{{{"Y", I(2004)}}}, {{{"Y", I(2004)}}}, {{{"Y", I(2006)}}}}},
  };
  for (const auto& [sql, steps] : cases) {
    TKRBQuery prepared;
    PrepareQuery(prepared, sql);
    for (const Step& step : steps) {
      SCOPED_TRACE(sql + (step.change.empty() ? "" : " after " + step.change));
      const auto [kept, fresh] = RunAgain(prepared, sql, step.values, step.change);
      EXPECT_EQ(fresh.rfind("error", 0), std::string::npos) << fresh;
      EXPECT_EQ(kept, fresh);
      if (!step.rows.has_value()) continue;
      const std::size_t end = kept.find('\n');
      EXPECT_EQ(end == std::string::npos ? std::string() : kept.substr(end + 1), *step.rows);
    }
  }
}

// A change of structure between runs is seen by the next run of a kept join: the columns of
// "*", a table dropped and made again.
TEST_P(PreparedSelectTest, AKeptJoinSeesAChangeOfStructure) {
  const std::string o = name + "_O";
  Exec("create table " + o + " (ANIMAL Integer, OWNER VarChar(10))");
  Exec("insert into " + o + " (ANIMAL, OWNER) values (2, 'Bert')");
  const std::string sql = "select * from " + name + " A join " + o + " O on O.ANIMAL = A.ID where A.ID = :A";
  TKRBQuery q;
  PrepareQuery(q, sql);
  q.ParamByName("A").SetAsInteger(2);
  const std::string before = Dump(q);
  EXPECT_EQ(before, Fresh(sql, {{"A", I(2)}}));
  Exec("alter table " + o + " add (SINCE Integer)");
  const std::string after = Dump(q);
  EXPECT_EQ(after, Fresh(sql, {{"A", I(2)}}));
  EXPECT_NE(after.find("SINCE"), std::string::npos) << after;
  Exec("drop table " + o);
  EXPECT_EQ(Dump(q), Fresh(sql, {{"A", I(2)}}));
  Exec("create table " + o + " (ANIMAL Integer, OWNER VarChar(10))");
  Exec("insert into " + o + " (ANIMAL, OWNER) values (2, 'Berta')");
  const std::string again = Dump(q);
  EXPECT_EQ(again, Fresh(sql, {{"A", I(2)}}));
  EXPECT_NE(again.find("Berta"), std::string::npos) << again;
}

// One query object keeps its record buffers, field value lists and field definitions between
// runs: a new text with other columns (wider, narrower, other names or types) must read like a
// fresh query.
TEST_P(PreparedSelectTest, ANewTextOnTheSameQueryReadsLikeAFreshOne) {
  const std::vector<std::string> texts = {
      "select NAME from " + name + " where ID = 2",
      "select * from " + name + " where ID > 1",
      "select ID from " + name + " where ID = 3",
      // One column again, of the name just read but another type, then of another name.
      "select NAME as ID from " + name + " where ID = 3",
      "select POINTS as ID from " + name + " where ID = 3",
      "select POINTS, NAME as N, ID, NAME from " + name,
      "select NAME from " + name + " where ID = 2",
  };
  TKRBQuery q;
  q.SetDatabaseName(db.Alias());
  for (const std::string& sql : texts) {
    q.SQL().Clear();
    q.SQL().Add(sql);
    const std::string first = Dump(q);
    EXPECT_EQ(first, Fresh(sql, {})) << sql;
    EXPECT_EQ(Dump(q), first) << sql;
  }
}

// A query run once builds its tree from its parse itself; the select of a prepared INSERT ...
// SELECT is built again at every run (with the same values too) and must find its parse whole.
TEST_P(PreparedSelectTest, APreparedInsertSelectCopiesWhatAFreshSelectReadsAtEveryRun) {
  const std::string copy = name + "_COPY";
  Exec("create table " + copy + " (ID Integer, NEXT_POINTS Integer)");
  const std::string select = "select ID, POINTS + 1 as NEXT_POINTS from " + name + " where POINTS > :P and NAME <> 'Hansi'";
  TKRBQuery insert;
  PrepareQuery(insert, "insert into " + copy + " " + select);
  const auto rows = [](const std::string& dump) { return dump.substr(std::min(dump.find('\n'), dump.size())); };
  for (const int points : {92, 92, 94, 89}) {
    Exec("delete from " + copy);
    insert.ParamByName("P").SetAsInteger(points);
    insert.ExecSQL();
    const std::string copied = rows(Fresh("select * from " + copy + " order by ID", {}));
    EXPECT_EQ(copied, rows(Fresh(select + " order by ID", {{"P", I(points)}}))) << points;
    EXPECT_NE(copied, "") << points;
  }
}

// A read's bracket reaches a table of a database file (its shared lock and refresh); only a
// memory table's, which does nothing, is skipped.
TEST_P(PreparedSelectTest, TheReadBracketReachesATableOfADatabaseFile) {
  auto table = std::make_unique<TKRBTable>();
  UseTable(*table, db.Alias(), name);
  table->Open();
  TKRBSQLTableDataSet rows(std::move(table));
  TKRBTableData& data = *static_cast<TKRBLocalCursor*>(rows.Cursor())->Table();
  ASSERT_EQ(data.IsInMemory, !GetParam());
  const std::int32_t before = data.ReadNesting;
  rows.BeginRead();
  EXPECT_EQ(data.ReadNesting, before + (GetParam() ? 1 : 0));
  rows.EndRead();
  EXPECT_EQ(data.ReadNesting, before);
}

TEST_P(PreparedSelectTest, ARunAgainSeesWhatOthersChanged) {
  TKRBQuery q;
  PrepareQuery(q, "select NAME, POINTS from " + name + " where POINTS = :P");
  q.ParamByName("P").SetAsInteger(93);
  EXPECT_EQ(Dump(q), "NAME:23 POINTS:3 \nKiki|93|\nHansi|93|");
  TKRBTable other;
  UseTable(other, db.Alias(), name);
  other.Open();
  AddAnimal(other, "Nachzügler", 93);
  other.First();
  other.Edit();
  other.FieldByName("POINTS").SetAsInteger(91);
  other.Post();
  other.Close();
  EXPECT_EQ(Dump(q), "NAME:23 POINTS:3 \nHansi|93|\nNachzügler|93|");
  // The same values again read the table again, too.
  Exec("delete from " + name + " where NAME = 'Hansi'");
  EXPECT_EQ(Dump(q), "NAME:23 POINTS:3 \nNachzügler|93|");
}

TEST_P(PreparedSelectTest, ATextOfAChangeAndAQueryRunsBothAgain) {
  // The query's kept read is not the text's only statement: each run makes the change, before,
  // between or after the reads (a read opened for the run must not keep the change from
  // starting its transaction). The rows change from case to case.
  const std::string update = "update " + name + " set POINTS = POINTS + 1 where ID = :I";
  const std::string select = "select ID, POINTS from " + name + " where ID = :J";
  const struct {
    std::string text;
    // With :I = :J = 2, 2, 3, 2; none for a text that ends with the change (its changes show in
    // the next case's rows).
    std::vector<std::string> runs;
  } cases[] = {
      {update + "; " + select, {"2|96|", "2|97|", "3|91|", "2|98|"}},
      {select + "; " + update, {}},
      {select + "; " + update + "; " + select, {"2|102|", "2|103|", "3|93|", "2|104|"}},
      {select + "; " + select + "; " + update, {}},
      {update + "; " + select + "; " + select, {"2|108|", "2|109|", "3|95|", "2|110|"}},
  };
  const int ids[] = {2, 2, 3, 2};
  for (const auto& c : cases) {
    TKRBQuery q;
    PrepareQuery(q, c.text);
    for (std::size_t run = 0; run < std::size(ids); ++run) {
      q.ParamByName("I").SetAsInteger(ids[run]);
      q.ParamByName("J").SetAsInteger(ids[run]);
      if (c.runs.empty())
        EXPECT_NO_THROW(q.ExecSQL()) << c.text << " run " << run;
      else
        EXPECT_EQ(Dump(q), "ID:3 POINTS:3 \n" + c.runs[run]) << c.text << " run " << run;
    }
  }
}

TEST_P(PreparedSelectTest, ARunAfterAnIndexChangeFindsItsRows) {
  TKRBQuery q;
  PrepareQuery(q, "select NAME from " + name + " where POINTS = :P and ID >= :A");
  q.ParamByName("P").SetAsInteger(93);
  q.ParamByName("A").SetAsInteger(1);
  EXPECT_EQ(Dump(q), "NAME:23 \nKiki|\nHansi|");
  Exec("create index BY_POINTS on " + name + " (POINTS)");
  q.ParamByName("A").SetAsInteger(2);
  EXPECT_EQ(Dump(q), "NAME:23 \nHansi|");
  Exec("drop index " + name + ".BY_POINTS");
  q.ParamByName("P").SetAsInteger(95);
  EXPECT_EQ(Dump(q), "NAME:23 \nBella|");
  Exec("drop index " + name + "." + "PK_" + name);
  q.ParamByName("A").SetAsInteger(3);
  EXPECT_EQ(Dump(q), "NAME:23 ");
}

// A kept read takes each run's values into its own constants only; after its table's structure
// changed, a run with the values of the run before (none new to take) reads with them, not with
// those the statement was parsed with.
TEST_P(PreparedSelectTest, ARunAfterAChangeOfStructureReadsWithTheLastValues) {
  for (const std::string where : {"ID = :A", "ID = :A and POINTS <> :P", "POINTS >= :P and ID = :A"}) {
    TKRBQuery q;
    PrepareQuery(q, "select NAME, :A as A from " + name + " where " + where);
    if (q.Params().FindParam("P") != nullptr) q.ParamByName("P").SetAsInteger(0);
    q.ParamByName("A").SetAsInteger(1);
    EXPECT_EQ(Dump(q), "NAME:23 A:3 \nKiki|1|") << where;
    q.ParamByName("A").SetAsInteger(2);
    EXPECT_EQ(Dump(q), "NAME:23 A:3 \nBella|2|") << where;
    q.ParamByName("A").SetAsInteger(4);
    EXPECT_EQ(Dump(q), "NAME:23 A:3 \nHansi|4|") << where;
    Exec("create index BY_POINTS on " + name + " (POINTS)");
    EXPECT_EQ(Dump(q), "NAME:23 A:3 \nHansi|4|") << where;
    EXPECT_EQ(Dump(q), "NAME:23 A:3 \nHansi|4|") << where;
    Exec("drop index " + name + ".BY_POINTS");
    EXPECT_EQ(Dump(q), "NAME:23 A:3 \nHansi|4|") << where;
    q.ParamByName("A").SetAsInteger(3);
    EXPECT_EQ(Dump(q), "NAME:23 A:3 \nkiki|3|") << where;
  }
}

// An equality on every column of a unique index reads its one row by one search of that index:
// each run gives what a fresh query gives, whatever the values (none, NULL, of another type, a
// text too long for its column), the changes of others and the indexes made and dropped between
// runs.
TEST_P(PreparedSelectTest, AUniqueKeyReadGivesWhatAFreshQueryGives) {
  Exec("drop index " + name + ".BY_NAME_POINTS");
  Exec("create unique index U_POINTS_NAME on " + name + " (POINTS, NAME)");
  struct Step {
    std::vector<std::pair<std::string, Value>> values;
    std::string change;  // SQL run before the step
    std::string want;
  };
  const std::string by_id = "select NAME from " + name + " where ID = :A";
  const std::string by_pair = "select ID from " + name + " where NAME = :S and POINTS = :P";
  const std::vector<std::pair<std::string, std::vector<Step>>> cases = {
      {by_id,
       {{{{"A", I(2)}}, "", "NAME:23 \nBella|"},
        {{{"A", I(5)}}, "", "NAME:23 "},
        {{{"A", I(5)}}, "insert into " + name + " (NAME, POINTS) values ('Erna', 91)", "NAME:23 \nErna|"},
        {{{"A", I(5)}}, "update " + name + " set ID = 6 where ID = 5", "NAME:23 "},
        {{{"A", I(6)}}, "", "NAME:23 \nErna|"},
        {{{"A", F(6.5)}}, "", "NAME:23 "},
        {{{"A", NullInt()}}, "", "NAME:23 "},
        {{{"A", S("6")}}, "", "NAME:23 \nErna|"},
        {{{"A", I(6)}}, "delete from " + name + " where ID = 6", "NAME:23 "},
        {{{"A", I(3)}}, "drop index " + name + ".PK_" + name, "NAME:23 \nkiki|"},
        {{{"A", I(4)}}, "create unique index U_ID on " + name + " (ID)", "NAME:23 \nHansi|"},
        {{{"A", I(1)}}, "drop index " + name + ".U_ID", "NAME:23 \nKiki|"},
        {{{"A", I(1)}}, "create index BY_ID on " + name + " (ID)", "NAME:23 \nKiki|"}}},
      {by_pair,
       {{{{"S", S("Kiki")}, {"P", I(93)}}, "", "ID:3 \n1|"},
        {{{"S", S("kiki")}, {"P", I(93)}}, "", "ID:3 "},
        {{{"S", S("kiki")}, {"P", F(90)}}, "", "ID:3 \n3|"},
        {{{"S", S("kiki")}, {"P", F(90.5)}}, "", "ID:3 "},
        {{{"S", S("Kiki but far too long for the column")}, {"P", I(93)}}, "", "ID:3 "},
        {{{"S", S("Hansi")}, {"P", NullInt()}}, "", "ID:3 "},
        {{{"S", S("Hansi")}, {"P", I(93)}}, "", "ID:3 \n4|"},
        {{{"S", S("Hansi")}, {"P", I(93)}}, "update " + name + " set POINTS = 94 where NAME = 'Hansi'", "ID:3 "},
        {{{"S", S("Hansi")}, {"P", I(94)}}, "drop index " + name + ".U_POINTS_NAME", "ID:3 \n4|"},
        {{{"S", S("Bella")}, {"P", I(95)}}, "create index BY_POINTS_NAME on " + name + " (POINTS, NAME)",
         "ID:3 \n2|"}}},
  };
  for (const auto& [sql, steps] : cases) {
    TKRBQuery prepared;
    PrepareQuery(prepared, sql);
    for (const Step& step : steps) {
      SCOPED_TRACE(sql + (step.change.empty() ? "" : " after " + step.change));
      const auto [kept, fresh] = RunAgain(prepared, sql, step.values, step.change);
      EXPECT_EQ(kept, step.want);
      EXPECT_EQ(Dump(prepared), fresh);
    }
  }
}

// A run of one row writes it over the last run's one row: each run shows its own row whole (a
// NULL where the last row had a value and the other way round, the row's new values after a write
// between runs), a run without rows or of more rows shows none of the last row, by a unique key,
// by any condition and through a join.
TEST_P(PreparedSelectTest, ARunOfOneRowShowsNothingOfTheLastRunsRow) {
  struct Step {
    std::vector<std::pair<std::string, Value>> values;
    std::string change;  // SQL run before the step
    std::string rows;    // the rows Dump shows, behind its line of columns
  };
  const std::string t = name;
  const std::vector<std::pair<std::string, std::vector<Step>>> cases = {
      {"select NAME, CLASS, POINTS from " + t + " where ID = :A",
       {{{{"A", I(1)}}, "", "\nKiki|A|93|"},
        {{{"A", I(2)}}, "update " + t + " set CLASS = NULL, POINTS = NULL where ID = 2", "\nBella|NULL|NULL|"},
        {{{"A", I(2)}}, "update " + t + " set NAME = 'Bea', CLASS = 'B', POINTS = 96 where ID = 2", "\nBea|B|96|"},
        {{{"A", I(1)}}, "", "\nKiki|A|93|"},
        {{{"A", I(99)}}, "", ""},
        {{{"A", I(3)}}, "", "\nkiki|A|90|"},
        {{{"A", I(3)}}, "delete from " + t + " where ID = 3", ""},
        {{{"A", I(4)}}, "", "\nHansi|A|93|"},
        {{{"A", NullInt()}}, "", ""},
        {{{"A", I(4)}}, "", "\nHansi|A|93|"},
        {{{"A", S("1")}}, "", "\nKiki|A|93|"}}},
      {"select ID from " + t + " where POINTS = :P",
       {{{{"P", I(96)}}, "", "\n2|"},
        {{{"P", I(93)}}, "", "\n1|\n4|"},
        {{{"P", I(96)}}, "", "\n2|"},
        {{{"P", I(93)}}, "", "\n1|\n4|"},
        {{{"P", I(96)}}, "", "\n2|"},
        {{{"P", I(0)}}, "", ""},
        {{{"P", I(96)}}, "", "\n2|"}}},
      {"select A.NAME, B.ID from " + t + " A join " + t + " B on B.POINTS = A.POINTS where A.ID = :A",
       {{{{"A", I(2)}}, "", "\nBea|2|"},
        {{{"A", I(4)}}, "", "\nHansi|1|\nHansi|4|"},
        {{{"A", I(2)}}, "", "\nBea|2|"},
        {{{"A", I(2)}}, "update " + t + " set NAME = 'Bo' where ID = 2", "\nBo|2|"},
        {{{"A", I(99)}}, "", ""},
        {{{"A", I(2)}}, "", "\nBo|2|"}}},
  };
  for (const auto& [sql, steps] : cases) {
    TKRBQuery prepared;
    PrepareQuery(prepared, sql);
    for (const Step& step : steps) {
      SCOPED_TRACE(sql + " with " + step.values.front().first + (step.change.empty() ? "" : " after " + step.change));
      const auto [kept, fresh] = RunAgain(prepared, sql, step.values, step.change);
      EXPECT_EQ(kept, fresh);
      EXPECT_EQ(kept.substr(std::min(kept.find('\n'), kept.size())), step.rows);
    }
  }
}

// A run reads only the fields its columns show where nothing else looks at the rows; a text kept
// apart from its row is read by every query that shows it or tests it, run for run, in turns.
TEST_P(PreparedSelectTest, RunsInTurnsReadTheFieldsTheyShowOrTest) {
  const std::string t = name + "_M";
  const std::string long_text = std::string(3000, 'x') + "Größe";
  Exec("create table " + t + " (ID Integer, T Memo, W VarChar(3))");
  Exec("create unique index U_ID on " + t + " (ID)");
  Exec("insert into " + t + " (ID, T, W) values (1, '" + long_text + "', 'Öl')");
  Exec("insert into " + t + " (ID, T, W) values (2, 'kurz', 'ab')");
  Exec("insert into " + t + " (ID, T, W) values (3, NULL, 'xyz')");
  struct Step {
    std::string sql;
    std::vector<std::pair<std::string, Value>> values;
    std::string rows;  // the rows Dump shows, behind its line of columns
  };
  const std::string w_by_id = "select W from " + t + " where ID = :A";
  const std::string id_by_text = "select ID from " + t + " where T like :S";
  const std::string both_by_id = "select W, T from " + t + " where ID = :A";
  const std::string w_by_text = "select W from " + t + " where T like :S and ID >= :A";
  const std::vector<Step> steps = {
      {w_by_id, {{"A", I(1)}}, "\nÖl|"},
      {id_by_text, {{"S", S("%Größe")}}, "\n1|"},
      {both_by_id, {{"A", I(1)}}, "\nÖl|" + long_text + "|"},
      {w_by_id, {{"A", I(2)}}, "\nab|"},
      {w_by_text, {{"S", S("k%")}, {"A", I(1)}}, "\nab|"},
      {id_by_text, {{"S", S("kurz")}}, "\n2|"},
      {both_by_id, {{"A", I(3)}}, "\nxyz|NULL|"},
      {w_by_text, {{"S", S("%e")}, {"A", I(2)}}, ""},
      {both_by_id, {{"A", I(2)}}, "\nab|kurz|"},
      {w_by_text, {{"S", S("x%")}, {"A", I(1)}}, "\nÖl|"},
  };
  std::map<std::string, TKRBQuery> prepared;
  for (const Step& step : steps) {
    TKRBQuery& q = prepared[step.sql];
    if (q.SQL().Count() == 0) PrepareQuery(q, step.sql);
    SCOPED_TRACE(step.sql);
    const auto [kept, fresh] = RunAgain(q, step.sql, step.values, "");
    EXPECT_EQ(kept, fresh);
    EXPECT_EQ(kept.substr(std::min(kept.find('\n'), kept.size())), step.rows);
  }
}

TEST_P(PreparedSelectTest, DDLFindsTheTableOfAPreparedQueryFree) {
  TKRBQuery q;
  PrepareQuery(q, "select NAME from " + name + " where ID = :A");
  q.ParamByName("A").SetAsInteger(2);
  EXPECT_EQ(Dump(q), "NAME:23 \nBella|");
  Exec("drop table " + name);
  CreateAnimals(db.Alias(), name);
  TKRBTable t;
  UseTable(t, db.Alias(), name);
  t.Open();
  AddAnimal(t, "Erna", 91);
  AddAnimal(t, "Frieda", 92);
  t.Close();
  EXPECT_EQ(Dump(q), "NAME:23 \nFrieda|");
  // The table component's own structure operations, too.
  t.DeleteTable();
  EXPECT_EQ(Dump(q), "error 10303");
}

// The kept read belongs to the query's session, not to the thread that made it: a query made
// on one thread and run on this one leaves its table to this thread's DDL.
TEST_P(PreparedSelectTest, AQueryMadeOnAnotherThreadLeavesTheTableToDDLHere) {
  TKRBQuery q;
  PrepareQuery(q, "select NAME from " + name + " where ID = :A");
  q.ParamByName("A").SetAsInteger(2);
  std::thread([&] { EXPECT_EQ(Dump(q), "NAME:23 \nBella|"); }).join();
  EXPECT_EQ(Dump(q), "NAME:23 \nBella|");
  Exec("drop table " + name);
  CreateAnimals(db.Alias(), name);
  TKRBTable t;
  UseTable(t, db.Alias(), name);
  t.Open();
  AddAnimal(t, "Erna", 91);
  AddAnimal(t, "Frieda", 92);
  t.Close();
  EXPECT_EQ(Dump(q), "NAME:23 \nFrieda|");
}

// Another session's change of structure on another thread lets the kept read go at its next run:
// that run reads as a fresh query does, with the values it is given, whether they keep their
// types, change them or go NULL. The table is closed between runs, so the change goes through.
TEST_P(PreparedSelectTest, AChangeOfStructureInAnotherSessionIsSeenByTheNextRun) {
  const std::string sql = "select * from " + name + " where ID = :A and POINTS <> :P";
  TKRBQuery q;
  PrepareQuery(q, sql);
  const std::vector<std::pair<std::string, std::vector<std::pair<std::string, Value>>>> steps = {
      {"", {{"A", I(1)}, {"P", I(0)}}},
      {"", {{"A", I(2)}, {"P", I(0)}}},
      {"alter table " + name + " add (X Integer default 7)", {{"A", I(3)}, {"P", I(0)}}},
      {"", {{"A", I(4)}, {"P", I(93)}}},
      {"create index BY_POINTS on " + name + " (POINTS)", {{"A", I(4)}, {"P", I(0)}}},
      {"drop index " + name + ".BY_POINTS", {{"A", L(2)}, {"P", I(0)}}},
      {"alter table " + name + " drop X", {{"A", I(1)}, {"P", NullInt()}}},
      {"alter table " + name + " add (Y VarChar(5))", {{"A", S("3")}, {"P", I(0)}}},
      {"", {{"A", I(1)}, {"P", I(0)}}},
  };
  for (const auto& [change, values] : steps) {
    if (!change.empty()) EXPECT_TRUE(ExecOnAnotherThread(change)) << change;
    for (const auto& [param, value] : values) SetValue(q.ParamByName(param), value);
    EXPECT_EQ(Dump(q), Fresh(sql, values)) << "after " << change;
  }
}

// The cursors of a kept join share one idle mark between runs: every change of structure that
// comes while it is idle finds its own table free, one after the other on both tables of the
// join, and on a table joined with itself (both of whose cursors it closes).
TEST_P(PreparedSelectTest, ChangesOfEveryTableOfAKeptJoinGoThrough) {
  const std::string o = name + "_O";
  Exec("create table " + o + " (ANIMAL Integer, OWNER VarChar(10))");
  Exec("insert into " + o + " (ANIMAL, OWNER) values (2, 'Bert')");
  struct Case {
    std::string sql;
    std::vector<std::string> changes;
  };
  const std::vector<Case> cases = {
      {"select * from " + name + " A join " + o + " O on O.ANIMAL = A.ID where A.ID = :A",
       {"alter table " + name + " add (SINCE Integer)", "alter table " + o + " add (CLUB VarChar(5))"}},
      {"select * from " + name + " X join " + name + " Y on Y.ID = X.ID where X.ID = :A",
       {"alter table " + name + " add (RING VarChar(8))"}},
  };
  for (const Case& c : cases) {
    TKRBQuery q;
    PrepareQuery(q, c.sql);
    for (int id : {2, 3}) {
      q.ParamByName("A").SetAsInteger(id);
      EXPECT_EQ(Dump(q), Fresh(c.sql, {{"A", I(id)}})) << c.sql;
    }
    for (const std::string& change : c.changes) EXPECT_TRUE(ExecOnAnotherThread(change)) << change;
    q.ParamByName("A").SetAsInteger(2);
    EXPECT_EQ(Dump(q), Fresh(c.sql, {{"A", I(2)}})) << c.sql;
  }
}

TEST_P(PreparedSelectTest, AFailedRunLeavesTheQueryUsable) {
  TKRBQuery q;
  PrepareQuery(q, "select NAME from " + name + " where ID = :A");
  q.ParamByName("A").SetAsString("1");
  EXPECT_EQ(Dump(q), "NAME:23 \nKiki|");
  q.ParamByName("A").SetAsString("x");
  const std::string failed = Dump(q);
  EXPECT_EQ(failed, Fresh("select NAME from " + name + " where ID = :A", {{"A", S("x")}}));
  EXPECT_FALSE(q.Active());
  q.ParamByName("A").SetAsString("4");
  EXPECT_EQ(Dump(q), "NAME:23 \nHansi|");
}

// Sessions on threads of their own read one table by its key with kept queries while another
// session inserts and deletes: each run finds the key's row whole or not at all, never two, and
// once the writer is done every reader's next run sees its last state.
TEST_P(PreparedSelectTest, KeptKeyReadsInSeveralSessionsSeeAWriterAtWork) {
  if (GetParam()) GTEST_SKIP() << "sessions of one process share a memory table";
  constexpr int kRows = 40;
  constexpr int kReaders = 2;
  constexpr int kRounds = 3;
  constexpr int kLastID = 4 + kRounds * kRows;  // the IDs go on from the four rows of SetUp
  std::atomic<bool> writing{true};
  std::vector<std::string> faults(kReaders);
  auto session_query = [&](TKRBSession& session, TKRBQuery& q) {
    q.SetSessionName(session.SessionName());
    q.SetDatabaseName(db.Alias());
  };
  auto read_until_done = [&](int reader) {
    try {
      TKRBSession session(componenttest::Fresh("R"));
      TKRBQuery q;
      session_query(session, q);
      q.SQL().Add("select NAME, POINTS from " + name + " where ID = :A");
      q.Prepare();
      // Every row the writer makes has the name "P" and its points.
      auto read = [&](int id) {
        q.ParamByName("A").SetAsInteger(id);
        q.Open();
        std::string seen;
        for (; !q.Eof(); q.Next()) {
          const int points = q.FieldByName("POINTS").AsInteger();
          if (!seen.empty() ||
              (id > 4 && q.FieldByName("NAME").AsString() != "P" + std::to_string(points)))
            faults[static_cast<std::size_t>(reader)] = "ID " + std::to_string(id) + ": " + seen +
                                                       " then " + q.FieldByName("NAME").AsString();
          seen += q.FieldByName("NAME").AsString() + ";";
        }
        q.Close();
        return seen;
      };
      for (int id = 1; writing.load(); id = id % kLastID + 1) read(id);
      // The writer left the odd IDs of its last round: each found, and every other ID not.
      for (int id = 5; id <= kLastID; ++id) {
        const std::string seen = read(id);
        const bool left = id > kLastID - kRows && id % 2 == 1;
        if (seen.empty() == left)
          faults[static_cast<std::size_t>(reader)] += " after: ID " + std::to_string(id);
      }
    } catch (const std::exception& e) {
      faults[static_cast<std::size_t>(reader)] += e.what();
    }
  };
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) readers.emplace_back(read_until_done, r);
  {
    TKRBSession session(componenttest::Fresh("W"));
    TKRBQuery w;
    session_query(session, w);
    auto exec = [&](const std::string& sql) {
      w.SQL().Clear();
      w.SQL().Add(sql);
      w.ExecSQL();
    };
    for (int round = 0; round < kRounds; ++round) {
      for (int i = 0; i < kRows; ++i)
        exec("insert into " + name + " (NAME, POINTS) values ('P" + std::to_string(i) + "', " +
             std::to_string(i) + ")");
      if (round + 1 < kRounds) exec("delete from " + name + " where ID > 4");
    }
    for (int id = kLastID - kRows + 1; id <= kLastID; ++id)
      if (id % 2 == 0) exec("delete from " + name + " where ID = " + std::to_string(id));
    writing = false;
  }
  for (std::thread& t : readers) t.join();
  for (const std::string& fault : faults) EXPECT_EQ(fault, "");
}

// Between runs a prepared SELECT on a database file holds nothing: another process inserts, drops
// the table and creates it again in another shape, holds it exclusively and drops it, and each
// next run gives what a fresh query gives.
class PreparedSelectOnFileTest : public PreparedSelectTest {
 protected:
  // In a forked child: connects `d` through a database object of its own on the same file, as
  // another program would; the parent's objects are left alone.
  TKRBDiskDatabaseData& ConnectAsAnotherProcess(TKRBDatabase& d) {
    const std::string other = componenttest::Fresh("OTHERDB");
    auto object = std::make_unique<TKRBDiskDatabaseData>();
    object->DatabaseName = other;
    object->DatabaseFileName = std::u16string(db.File().begin(), db.File().end());
    TKRBDiskDatabaseData& own = *object;
    {
      auto& list = DatabaseDataList();
      std::lock_guard<std::recursive_mutex> guard(list.Mutex);
      std::erase(list.Items, db.Object());
      list.Items.push_back(object.release());
    }
    d.SetDatabaseName(other);
    d.SetDatabaseFileName(db.File());
    d.LockParams.SetRetryCount(5);
    d.LockParams.SetDelay(1);
    d.Open();
    return own;
  }
};

TEST_P(PreparedSelectOnFileTest, EachRunSeesWhatAnotherProcessDidMeanwhile) {
  const std::string sql = "select NAME, POINTS from " + name + " where POINTS = :P";
  TKRBQuery q;
  PrepareQuery(q, sql);
  q.ParamByName("P").SetAsInteger(93);
  ASSERT_EQ(Dump(q), "NAME:23 POINTS:3 \nKiki|93|\nHansi|93|");
  // A read by the primary key (one search of its index) sees the other process's row as well.
  TKRBQuery k;
  PrepareQuery(k, "select NAME from " + name + " where ID = :A");
  k.ParamByName("A").SetAsInteger(5);
  ASSERT_EQ(Dump(k), "NAME:23 ");

  disktest::Pipe to_child;
  disktest::Pipe to_parent;
  disktest::ChildGuard child(disktest::StartChild([&] {
    TKRBDatabase d;
    ConnectAsAnotherProcess(d);
    const std::string other = d.DatabaseName();
    TKRBTable t;
    UseTable(t, other, name);
    t.Open();
    AddAnimal(t, "Erna", 93);
    t.Close();
    to_parent.Send('i');
    if (to_child.Receive() != 'n') return 1;
    t.DeleteTable();
    TKRBTable again;
    CreateTestTable(again, other, name, {{"POINTS", aftInteger}, {"NAME", aftChar, 8}});
    again.Open();
    AddAnimal(again, "Zora", 93);
    again.Close();
    to_parent.Send('s');
    if (to_child.Receive() != 'n') return 2;
    again.Exclusive = true;
    again.Open();
    to_parent.Send('x');
    if (to_child.Receive() != 'n') return 3;
    again.Close();
    again.DeleteTable();
    to_parent.Send('d');
    return 0;
  }));
  const std::vector<std::pair<std::string, Value>> values{{"P", I(93)}};
  ASSERT_EQ(to_parent.Receive(), 'i');
  EXPECT_EQ(Dump(k), "NAME:23 \nErna|");
  EXPECT_EQ(Dump(q), "NAME:23 POINTS:3 \nKiki|93|\nHansi|93|\nErna|93|");
  EXPECT_EQ(Dump(q), Fresh(sql, values));
  to_child.Send('n');
  ASSERT_EQ(to_parent.Receive(), 's');
  EXPECT_EQ(Dump(q), "NAME:23 POINTS:3 \nZora|93|");
  EXPECT_EQ(Dump(q), Fresh(sql, values));
  to_child.Send('n');
  ASSERT_EQ(to_parent.Receive(), 'x');
  const std::string locked = Dump(q);
  EXPECT_EQ(locked.rfind("error ", 0), 0u) << locked;
  EXPECT_EQ(locked, Fresh(sql, values));
  to_child.Send('n');
  ASSERT_EQ(to_parent.Receive(), 'd');
  EXPECT_EQ(Dump(q), "error 10303");
  EXPECT_EQ(child.Wait(), 0);
}

// A run while another process writes the table (holds RW) cannot have its read's S at once: it
// opens as a fresh query does, and its read waits and fails as a fresh query's does. The next run
// after the write reads what the write committed.
TEST_P(PreparedSelectOnFileTest, ARunBesideAnotherProcessesWriteFailsAsAFreshQueryAndTheNextSeesIt) {
  const std::string sql = "select NAME from " + name + " where POINTS = :P";
  TKRBQuery q;
  PrepareQuery(q, sql);
  q.ParamByName("P").SetAsInteger(95);
  ASSERT_EQ(Dump(q), "NAME:23 \nBella|");
  disktest::Pipe to_child;
  disktest::Pipe to_parent;
  disktest::ChildGuard child(disktest::StartChild([&] {
    TKRBDatabase d;
    TKRBDiskDatabaseData& own = ConnectAsAnotherProcess(d);
    const std::int32_t sid = d.SessionObject()->SessionID;
    if (!own.LockTable(name, sid, nullptr, ltRW)) return 1;
    to_parent.Send('w');
    if (to_child.Receive() != 'n') return 2;
    if (!own.UnlockTable(name, sid, nullptr)) return 3;
    TKRBTable t;
    UseTable(t, d.DatabaseName(), name);
    t.Open();
    AddAnimal(t, "Otto", 95);
    t.Close();
    to_parent.Send('c');
    return 0;
  }));
  const std::vector<std::pair<std::string, Value>> values{{"P", I(95)}};
  ASSERT_EQ(to_parent.Receive(), 'w');
  const std::string refused = Dump(q);
  EXPECT_EQ(refused.rfind("error ", 0), 0u) << refused;
  EXPECT_EQ(refused, Fresh(sql, values));
  to_child.Send('n');
  ASSERT_EQ(to_parent.Receive(), 'c');
  EXPECT_EQ(Dump(q), "NAME:23 \nBella|\nOtto|");
  EXPECT_EQ(child.Wait(), 0);
}

// A key range copied into the result for some of its columns only (the texts of the rows not
// fetched when not shown, the range's keys read a leaf at a time) reads the rows as another
// process committed them: the next statement sees a changed text and number, a deleted row and a
// new one, whether it shows the text or not, prepared or fresh.
TEST_P(PreparedSelectOnFileTest, AKeyRangeReadForSomeColumnsSeesWhatAnotherProcessCommitted) {
  const std::string numbers = "select POINTS from " + name + " where ID between 2 and 5 order by ID";
  const std::string both = "select NAME, POINTS from " + name + " where ID between 2 and 5 order by ID";
  TKRBQuery q;
  PrepareQuery(q, numbers);
  ASSERT_EQ(Dump(q), "POINTS:3 \n95|\n90|\n93|");
  ASSERT_EQ(Fresh(both, {}), "NAME:23 POINTS:3 \nBella|95|\nkiki|90|\nHansi|93|");
  disktest::Pipe to_parent;
  disktest::ChildGuard child(disktest::StartChild([&] {
    TKRBDatabase d;
    ConnectAsAnotherProcess(d);
    for (const std::string& sql : {"update " + name + " set NAME = 'Mimi', POINTS = 99 where ID = 3",
                                  "delete from " + name + " where ID = 2",
                                  "insert into " + name + " (NAME, POINTS) values ('Erna', 91)"}) {
      TKRBQuery change;
      change.SetDatabaseName(d.DatabaseName());
      change.SQL().Add(sql);
      change.ExecSQL();
    }
    to_parent.Send('c');
    return 0;
  }));
  ASSERT_EQ(to_parent.Receive(), 'c');
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(Dump(q), "POINTS:3 \n99|\n93|\n91|");
  EXPECT_EQ(Fresh(numbers, {}), "POINTS:3 \n99|\n93|\n91|");
  EXPECT_EQ(Fresh(both, {}), "NAME:23 POINTS:3 \nMimi|99|\nHansi|93|\nErna|91|");
}

INSTANTIATE_TEST_SUITE_P(Disk, PreparedSelectOnFileTest, ::testing::Values(true));

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, PreparedSelectTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

}  // namespace
}  // namespace krb::componenttest
