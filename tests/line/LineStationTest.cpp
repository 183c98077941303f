// SPDX-License-Identifier: MIT
// Stations on the bench numbering from a real line: the runs with LineNumbering as their
// number source, against the PostgreSQL server the tests start.
#include "line/AttemptsQuery.h"
#include "line/LineConnection.h"
#include "line/LineNumbering.h"
#include "line/ProductionReport.h"

#include "LineProxy.h"
#include "PgTestServer.h"
#include "production/RunBench.h"

#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>

using namespace rfbind;
using namespace rfbind::test;

namespace {

/// Random IDs in a scripted order, so that two stations can be made to draw the same one;
/// after the script, IDs no other source of the test draws (a station claims ahead).
struct ScriptedRandom : RfidRandomSource {
    explicit ScriptedRandom(std::deque<std::uint32_t> values) : values(std::move(values)) {}
    void reseed() override {}
    std::uint32_t draw24() override {
        static std::uint32_t after = 0x600000;
        if (values.empty())
            return after++;
        const std::uint32_t v = values.front();
        values.pop_front();
        return v;
    }
    std::deque<std::uint32_t> values;
};

/// The station's number source as the runs see it, noting how often the station waited for
/// its ledger before the unit's first byte (its numbers are handed out before anything is
/// written) and after it.
struct WaitsNoted : NumberSource {
    explicit WaitsNoted(LineNumbering& line) : line(line) {}
    std::optional<std::string> refusal() const override { return line.refusal(); }
    std::optional<Refused> handOut(const UnitRecipe& recipe, NumberingGenerators& g,
                                   UnitNumbers& unit) override {
        auto refused = line.handOut(recipe, g, unit);
        atFirstByte = line.ledgerWaits();
        return refused;
    }
    void drawRadioIds(UnitNumbers& unit, NumberingGenerators& g) override {
        line.drawRadioIds(unit, g);
        // The bench's pauses take no time; a unit's take seconds, in which the ledger's
        // answers to what was sent at its start arrive. (Not counted as a wait: the station
        // goes on programming meanwhile.)
        line.settle();
    }
    std::optional<Refused> confirm(const UnitNumbers& unit) override { return line.confirm(unit); }
    NumberingAdvance::Advanced unitPassed(const UnitNumbers& unit, NumberingGenerators& g) override {
        return line.unitPassed(unit, g);
    }
    void unitFailed(const UnitNumbers& unit) override { line.unitFailed(unit); }
    std::string unitPool(const UnitRecipe& recipe, const NumberingGenerators& g) const override {
        return line.unitPool(recipe, g);
    }
    void attemptJournalled() override { line.attemptJournalled(); }
    bool offline() const override { return line.offline(); }

    LineNumbering& line;
    std::size_t atFirstByte = 0;
};

/// One station on the bench and on the line: serial numbers on both devices, sequential radio
/// IDs, a block size of 3 so that a few units cross blocks.
struct LineStation {
    LineStation(const std::string& uri, std::string name, std::int32_t blockSize = 3)
        : host(rig, display), name(std::move(name)) {
        config.database = uri;
        config.station = this->name;
        config.product = "mouse-a";
        config.blockSize = blockSize;
        resetGenerators();
        recipe.productName = "USB 2.4G Wireless Desktop";
        connect();
    }

    /// What TX.ini holds on a fresh station.
    void resetGenerators() { freshStationGenerators(rxSN, txSN, rxRFID, txRFID); }

    /// A start of the program: the line is read anew, the generators stay as they are.
    void connect() {
        line.reset();
        line = std::make_unique<LineNumbering>(config, folder.path);
        line->setReconnectInterval(std::chrono::milliseconds(0));
    }

    RunOutcome go(std::uint32_t seed) {
        rig.bench.freshUnit(seed);
        rig.runPosted();
        host.bindPressed = false;
        display.progress.clear();
        UnitRecords records(folder.path, name);
        WaitsNoted numbers(*line);
        ProductionRun run(rig.link, display, host, {rxSN, txSN, rxRFID, txRFID}, sensorCode,
                          bindingStatus, records, &numbers);
        const std::size_t atGo = line->ledgerWaits();
        numbers.atFirstByte = atGo;
        RunOutcome out = run.go(recipe);
        waitsBeforeFirstByte = numbers.atFirstByte - atGo;
        waitsAfterFirstByte = line->ledgerWaits() - numbers.atFirstByte;
        // The ledger's work of the unit is done before the next one, as at a station where
        // the operator changes units: what the tests look up in the ledger is there.
        line->settle();
        return out;
    }

    /// How often the last unit waited for the ledger, between Go and its first byte, and from
    /// then to its end.
    std::size_t waitsBeforeFirstByte = 0;
    std::size_t waitsAfterFirstByte = 0;

    BenchRig rig;
    RecordingDisplay display;
    BenchHost host;
    TempFolder folder;
    TProdSN rxSN, txSN;
    TProdRFID rxRFID, txRFID;
    std::int32_t sensorCode = 0;
    int bindingStatus = -1;
    UnitRecipe recipe;
    std::string name;
    LineConfig config;
    std::unique_ptr<LineNumbering> line;
};

/// Every number of every passed unit, to be checked for repeats across a line.
struct Handed {
    std::set<std::string> rxSerials, txSerials;
    std::set<std::uint32_t> onAir;
    int passed = 0;

    void add(const RunOutcome& out) {
        ASSERT_TRUE(out.passed) << out.failStep << ": " << out.reasonText();
        ++passed;
        EXPECT_TRUE(rxSerials.insert(out.rxSerial).second) << "rx serial twice: " << out.rxSerial;
        EXPECT_TRUE(txSerials.insert(out.txSerial).second) << "tx serial twice: " << out.txSerial;
        EXPECT_TRUE(onAir.insert(LineLedger::onAirRadioId(out.ids->R)).second) << std::hex << out.ids->R;
        EXPECT_TRUE(onAir.insert(LineLedger::onAirRadioId(out.ids->T)).second) << std::hex << out.ids->T;
    }
};

TEST(LineStation, TwoStationsNumberFromTheirOwnBlocksAndNeverShareANumber) {
    TestDatabase db;
    LineStation a(db.station("station-a"), "station-a");
    LineStation b(db.station("station-b"), "station-b");

    // The first station opens the pool at its own counter (TX.ini's 0005) and leases 5..7;
    // the second, with the same TX.ini, gets the block after it.
    const RunOutcome firstA = a.go(1);
    const RunOutcome firstB = b.go(2);
    ASSERT_TRUE(firstA.passed && firstB.passed) << firstA.reasonText() << firstB.reasonText();
    EXPECT_EQ(firstA.rxSerial, "00004142-0005");
    EXPECT_EQ(firstB.rxSerial, "00004142-0008");
    EXPECT_EQ(firstA.txSerial, "00004142-0005");
    EXPECT_EQ(firstB.txSerial, "00004142-0008");

    Handed handed;
    handed.add(firstA);
    handed.add(firstB);
    // Interleaved across several blocks each; a failed unit in between keeps its serial
    // numbers for the next unit of its station, as on a station on its own.
    for (std::uint32_t i = 0; i < 8; ++i) {
        handed.add(a.go(10 + i));
        if (i == 3) {
            bench::BenchFaults stuck;
            stuck.stuckTransmitterEepromByte = 0x0D;
            a.rig.bench.setFaults(stuck);
            const RunOutcome failed = a.go(50);
            EXPECT_FALSE(failed.passed);
            const std::int64_t drawnForFailed = a.rxSN.IncNextSN();
            a.rig.bench.setFaults({});
            const RunOutcome again = a.go(51);
            handed.add(again);
            EXPECT_EQ(a.rxSN.IncCurrentSN(), drawnForFailed);
        }
        handed.add(b.go(30 + i));
    }
    EXPECT_EQ(handed.passed, 19);

    // What each station used is its own lease's, as the ledger records.
    for (const LineStation* s : {&a, &b}) {
        const auto& lease = s->line->lease(NumberKind::RxSerial);
        ASSERT_TRUE(lease.has_value());
        EXPECT_EQ(db.query("SELECT station FROM rfbind.leases WHERE lease_id = " +
                           std::to_string(lease->id)),
                  s->name);
        EXPECT_EQ(db.query("SELECT last_used FROM rfbind.leases WHERE lease_id = " +
                           std::to_string(lease->id)),
                  std::to_string(s->rxSN.IncCurrentSN()));
    }
    // No two leases of a kind overlap.
    EXPECT_EQ(db.query("SELECT count(*) FROM rfbind.leases x JOIN rfbind.leases y"
                       " ON x.pool = y.pool AND x.kind = y.kind AND x.lease_id < y.lease_id"
                       " AND x.first_value <= y.last_value AND y.first_value <= x.last_value"),
              "0");
    // Every attempt reached the line, once.
    EXPECT_EQ(db.query("SELECT count(*) || '/' || count(DISTINCT attempt_id) FROM rfbind.attempts"),
              "20/20");
}

TEST(LineStation, ARestartedStationResumesItsLeaseAfterTheLastNumberItUsed) {
    TestDatabase db;
    LineStation a(db.station("station-a"), "station-a", 10);
    const RunOutcome first = a.go(1);
    const RunOutcome second = a.go(2);
    ASSERT_TRUE(first.passed && second.passed);
    EXPECT_EQ(second.rxSerial, "00004142-0006");

    // Killed after the next unit's numbers were recorded, before its TX.ini was stored: the
    // restarted station finds TX.ini as it was at the very start.
    a.resetGenerators();
    a.connect();
    const RunOutcome resumed = a.go(3);
    ASSERT_TRUE(resumed.passed) << resumed.reasonText();
    EXPECT_EQ(resumed.rxSerial, "00004142-0007");
    EXPECT_NE(resumed.ids->R, first.ids->R);
    EXPECT_NE(resumed.ids->R, second.ids->R);
    EXPECT_EQ(db.query("SELECT count(*) FROM rfbind.leases"), "4") << "one lease per kind, resumed";

    EXPECT_TRUE(std::filesystem::exists(a.folder.path + "/Line-leases.ini"));

    // A counter set ahead by hand lies in no block of the station's: the line numbers on from
    // a new block (5..14 was the first), not from the hand-set value.
    a.rxSN.SetIncInitSN(0x0100);
    const RunOutcome ahead = a.go(4);
    ASSERT_TRUE(ahead.passed) << ahead.reasonText();
    EXPECT_EQ(ahead.rxSerial, "00004142-000F");
}

TEST(LineStation, OfflineTheStationUsesUpItsLeaseThenRefusesAndSendsTheBacklogOnce) {
    PgTestServer server; // its own server: this test stops it
    // Six values a block: the radio IDs (one value for the unit, one the numbering panel
    // reads, a reserved byte skipped) last three units, the serial numbers six.
    LineStation a(lineLogin(server.uri(), "station-a"), "station-a", 6);
    ASSERT_FALSE(a.line->refusal()) << *a.line->refusal();
    Handed handed;
    handed.add(a.go(1));
    EXPECT_FALSE(a.line->offline());

    server.pause();
    handed.add(a.go(2));
    handed.add(a.go(3));
    EXPECT_TRUE(a.line->offline());

    // The radio IDs' lease is used up: the unit is refused before anything is written to it.
    const RunOutcome refused = a.go(4);
    EXPECT_FALSE(refused.passed);
    EXPECT_EQ(refused.reason, FailReason::LineOffline);
    EXPECT_EQ(refused.failStep, "line");
    EXPECT_TRUE(refused.rxSerial.empty());
    EXPECT_FALSE(refused.ids.has_value());
    EXPECT_EQ(a.display.failMessage, failReasonMessageId(FailReason::LineOffline));
    EXPECT_EQ(a.display.progress.size(), 1u) << "only Go's reset of the bar; nothing programmed";

    server.resume();
    const RunOutcome back = a.go(5);
    handed.add(back);
    EXPECT_EQ(back.rxSerial, "00004142-0008");
    EXPECT_FALSE(a.line->offline());

    // The server is this test's own: its database is queried directly.
    const std::string uri = server.uri();
    auto count = [&](const std::string& sql) {
        pqxx::connection c(uri);
        pqxx::work tx(c);
        return tx.exec1(sql)[0].as<std::string>();
    };
    EXPECT_EQ(count("SELECT count(*) || '/' || count(DISTINCT attempt_id) FROM rfbind.attempts"),
              "5/5");
    EXPECT_EQ(count("SELECT count(*) FROM rfbind.attempts WHERE reason_code = 'line_offline'"), "1");
    // The server's message is one line of text under the result, in the journal and the report.
    EXPECT_EQ(count("SELECT count(*) FROM rfbind.attempts WHERE reason_code = 'line_offline'"
                    " AND reason_text ~ '^Line offline.*: .+' AND reason_text !~ '[[:cntrl:]]|  '"),
              "1")
        << refused.reasonText();
    // Sending again stores nothing twice.
    a.line->attemptJournalled();
    EXPECT_EQ(count("SELECT count(*) FROM rfbind.attempts"), "5");
    // The values used offline reached the ledger with the next record of a use.
    EXPECT_EQ(count("SELECT max(last_used) FROM rfbind.leases WHERE kind = 'rx_serial'"), "8");
}

// A station whose program was built for another schema version never numbers from it, nor
// updates it: every Go is refused as unusable, saying what the administrator has to do.
TEST(LineStation, OnASchemaItWasNotBuiltForTheStationRefusesGoAndChangesNothing) {
    TestDatabase db;
    const std::string uri = db.station("station-a");
    db.query("DELETE FROM rfbind.schema_migrations WHERE version = " +
             std::to_string(LineMigrations::latestVersion()) + " RETURNING 1");
    LineStation a(uri, "station-a");
    ASSERT_TRUE(a.line->refusal());
    EXPECT_NE(a.line->refusal()->find("rfbind-line setup"), std::string::npos) << *a.line->refusal();
    const RunOutcome out = a.go(1);
    EXPECT_EQ(out.reason, FailReason::LineUnusable);
    EXPECT_EQ(db.query("SELECT count(*) FROM rfbind.schema_migrations"),
              std::to_string(LineMigrations::all().size() - 1));
    EXPECT_EQ(db.query("SELECT count(*) FROM rfbind.leases"), "0");
}

// The counter value of a serial number as the station writes it ("00004142-000F": 15).
std::int64_t serialValue(const std::string& serial) {
    return std::stoll(serial.substr(serial.rfind('-') + 1), nullptr, 16);
}

// A supervisor reclaims the station's leases while it is idle. The station hears of it only
// from the record of its next unit's use, which it sends while that unit is programmed: that
// unit must not pass on a retired number, and the unit after it comes from a new block above
// the old one, never from the retired rest of it.
TEST(LineStation, AReclaimedLeaseIsReplacedByANewBlockAboveIt) {
    TestDatabase db;
    LineStation a(db.station("station-a"), "station-a", 10);
    const RunOutcome first = a.go(1);
    ASSERT_TRUE(first.passed) << first.reasonText();
    const std::optional<std::int64_t> reclaimedLast = db.reclaimSerialLease();
    ASSERT_TRUE(reclaimedLast);
    const std::int64_t oldLast = *reclaimedLast;

    const RunOutcome onRetired = a.go(2);
    EXPECT_FALSE(onRetired.passed);
    EXPECT_EQ(onRetired.failStep, "line");
    EXPECT_EQ(onRetired.reason, FailReason::LeaseReclaimed) << "written to the unit: a failure, not a refusal";
    EXPECT_NE(onRetired.reasonText().find("reclaimed"), std::string::npos) << onRetired.reasonText();
    EXPECT_EQ(a.display.failMessage, failReasonMessageId(FailReason::LeaseReclaimed));
    ASSERT_FALSE(onRetired.rxSerial.empty());
    for (const std::string& logged : a.folder.lines("20"))
        EXPECT_EQ(logged.find(onRetired.rxSerial), std::string::npos) << "logged as passed: " << logged;

    const RunOutcome next = a.go(3);
    ASSERT_TRUE(next.passed) << next.reasonText();
    EXPECT_GT(serialValue(next.rxSerial), oldLast) << next.rxSerial;
    EXPECT_EQ(db.query("SELECT count(*) FROM rfbind.leases WHERE kind = 'rx_serial'"
                       " AND reclaimed_at IS NULL AND first_value > " + std::to_string(oldLast) +
                       " AND " + std::to_string(serialValue(next.rxSerial)) +
                       " BETWEEN first_value AND last_value"),
              "1");
}

// Offline, a counter set ahead by hand lies in no block the station holds and none can be
// leased: the unit is refused, and the hand-set value is not used once the line is back.
TEST(LineStation, OfflineACounterSetAheadIsRefusedAndNeverUsed) {
    PgTestServer server; // its own server: this test stops it
    LineStation a(lineLogin(server.uri(), "station-a"), "station-a", 10);
    const RunOutcome first = a.go(1);
    ASSERT_TRUE(first.passed) << first.reasonText();

    server.pause();
    a.rxSN.SetIncInitSN(0x0100);
    const RunOutcome ahead = a.go(2);
    EXPECT_FALSE(ahead.passed);
    EXPECT_EQ(ahead.reason, FailReason::LineOffline) << ahead.reasonText();
    EXPECT_TRUE(ahead.rxSerial.empty()) << ahead.rxSerial;
    EXPECT_FALSE(ahead.ids.has_value());

    server.resume();
    const RunOutcome back = a.go(3);
    ASSERT_TRUE(back.passed) << back.reasonText();
    EXPECT_NE(serialValue(back.rxSerial), 0x0100) << back.rxSerial;
    pqxx::connection c(server.uri());
    pqxx::work tx(c);
    EXPECT_EQ(tx.exec1("SELECT count(*) FROM rfbind.leases WHERE kind = 'rx_serial' AND " +
                       std::to_string(serialValue(back.rxSerial)) +
                       " BETWEEN first_value AND last_value")[0]
                  .as<int>(),
              1);
}

TEST(LineStation, RandomRadioIdsAreClaimedBeforeTheUnitIsWrittenAndARepeatIsDrawnAgain) {
    TestDatabase db;
    LineStation a(db.station("station-a"), "station-a");
    LineStation b(db.station("station-b"), "station-b");
    // The second station draws, as its first receiver ID, the first station's ID with bit 23
    // set: the same ID on air. It must draw again.
    a.rxRFID.SetIsRandom(true);
    a.txRFID.SetIsRandom(true);
    b.rxRFID.SetIsRandom(true);
    b.txRFID.SetIsRandom(true);
    a.rxRFID.SetRandomSource(std::make_unique<ScriptedRandom>(std::deque<std::uint32_t>{0x123456}));
    a.txRFID.SetRandomSource(std::make_unique<ScriptedRandom>(std::deque<std::uint32_t>{0x234567}));
    b.rxRFID.SetRandomSource(
        std::make_unique<ScriptedRandom>(std::deque<std::uint32_t>{0x923456, 0x345678}));
    b.txRFID.SetRandomSource(
        std::make_unique<ScriptedRandom>(std::deque<std::uint32_t>{0xB45678, 0x456789, 0x567812}));

    // The claim is in the database before the first radio-ID byte goes to the transmitter.
    bool checkedDuringRun = false;
    b.host.duringRun = [&] {
        if (!checkedDuringRun && !b.display.radioId.empty()) {
            EXPECT_EQ(db.query("SELECT station FROM rfbind.radio_id_claims WHERE on_air_id = " +
                               std::to_string(0x345678)),
                      "station-b");
            checkedDuringRun = true;
        }
    };
    const RunOutcome ua = a.go(1);
    const RunOutcome ub = b.go(2);
    ASSERT_TRUE(ua.passed && ub.passed) << ua.reasonText() << ub.reasonText();
    EXPECT_TRUE(checkedDuringRun);
    EXPECT_EQ(ua.ids->R, 0x123456u);
    EXPECT_EQ(ub.ids->R, 0x345678u);
    // 0xB45678 is 0x345678 on air, the receiver's own: the transmitter draws again.
    EXPECT_EQ(ub.ids->T, 0x456789u);
    // Each station holds the IDs it wrote; the first station's ID drawn again by the second
    // (bit 23 set) stayed the first's.
    EXPECT_EQ(db.query("SELECT string_agg(station || ':' || to_hex(on_air_id), ',' ORDER BY on_air_id)"
                       " FROM rfbind.radio_id_claims WHERE on_air_id IN"
                       " (x'123456'::int, x'234567'::int, x'345678'::int, x'456789'::int)"),
              "station-a:123456,station-a:234567,station-b:345678,station-b:456789");
}

struct PoolCase {
    const char* name;
    const char* product; ///< Line.ini's Product; empty: left out
};

class LineStationPool : public testing::TestWithParam<PoolCase> {};

TEST_P(LineStationPool, AnAttemptIsJournalledAndStoredWithThePoolItWasNumberedFrom) {
    TestDatabase db;
    LineStation a(db.station("station-a"), "station-a");
    a.config.product = GetParam().product;
    a.connect();
    const RunOutcome out = a.go(1);
    ASSERT_TRUE(out.passed) << out.failStep << ": " << out.reasonText();

    // The pool is the one the unit's serial numbers were leased from, named as the ledger
    // names it (the bench's fixed parts are ASCII with leading zero bytes).
    const std::string pool = db.query("SELECT string_agg(DISTINCT pool, ' ') FROM rfbind.leases");
    ASSERT_FALSE(pool.empty());
    if (*GetParam().product != '\0')
        EXPECT_EQ(pool, GetParam().product);
    else
        EXPECT_EQ(pool, a.line->poolFor(a.recipe, {a.rxSN, a.txSN, a.rxRFID, a.txRFID}));
    const auto journal = a.folder.lines("attempts-20");
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_TRUE(journal[1].ends_with("," + pool)) << journal[1];
    EXPECT_EQ(db.query("SELECT coalesce(product, 'NULL') FROM rfbind.attempts"), pool);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineStationPool,
                         testing::Values(PoolCase{"Named", "mouse-a"}, PoolCase{"Derived", ""}),
                         [](const auto& info) { return std::string(info.param.name); });


TEST(LineStation, ALineThatCannotBeUsedRefusesGoWithTheReasonAndTouchesNothing) {
    LineStation a("postgresql://nobody@127.0.0.1:1/none", "station-a");
    // A Line.ini that could not be read stands for every refusal the window may meet.
    a.line = std::make_unique<LineNumbering>("Line.ini, line 3: not key=value");
    const RunOutcome out = a.go(1);
    EXPECT_FALSE(out.passed);
    EXPECT_EQ(out.reason, FailReason::LineUnusable);
    EXPECT_EQ(out.detail, "Line.ini, line 3: not key=value");
    EXPECT_EQ(a.display.failMessage, failReasonMessageId(FailReason::LineUnusable));
    EXPECT_TRUE(a.display.progress.empty()) << "nothing was even searched";
    EXPECT_EQ(a.rxSN.IncNextSN(), 5);
    const auto journal = a.folder.lines("attempts-");
    ASSERT_EQ(journal.size(), 2u); // header and the refused attempt
    EXPECT_NE(journal[1].find("line_unusable"), std::string::npos);
    EXPECT_TRUE(journal[1].ends_with(",")) << "a unit refused by the line was numbered from no pool";
}

// A mistyped Line.ini, a URI libpq cannot use and a TLS setting the server cannot meet: the
// station refuses every Go as line_unusable (never offline), and the password reaches none of
// what it says: the refusal, the journal, and once the journal reaches the ledger, its rows
// and the report on them.
struct BadLine {
    const char* name;
    const char* lineIni; // {user} {password} {host} {db}: the test server's
    const char* secret;  // nullptr: the test server's own password

    friend void PrintTo(const BadLine& c, std::ostream* os) { *os << c.name; }
};

class ABadLine : public testing::TestWithParam<BadLine> {};

std::string filledIn(std::string text, const std::string& uri) {
    // postgresql://user:password@host:port/db
    const auto scheme = uri.find("://") + 3;
    const auto colon = uri.find(':', scheme);
    const auto at = uri.find('@', colon);
    const auto slash = uri.find('/', at);
    const std::pair<std::string, std::string> fields[] = {
        {"{user}", uri.substr(scheme, colon - scheme)},
        {"{password}", uri.substr(colon + 1, at - colon - 1)},
        {"{host}", uri.substr(at + 1, slash - at - 1)},
        {"{db}", uri.substr(slash + 1)},
    };
    for (const auto& [key, value] : fields)
        for (auto p = text.find(key); p != std::string::npos; p = text.find(key))
            text.replace(p, key.size(), value);
    return text;
}

TEST_P(ABadLine, IsRefusedAsUnusableAndNeverShowsThePassword) {
    const BadLine& c = GetParam();
    TestDatabase db;
    const std::string uri = db.station("station-a");
    const std::string secret =
        c.secret ? c.secret : filledIn("{password}", uri);
    ASSERT_FALSE(secret.empty());
    auto absent = [&](const std::string& where, const std::string& text) {
        EXPECT_EQ(text.find(secret), std::string::npos) << where << ": " << text;
    };

    LineStation a(uri, "station-a");
    const std::string file = a.folder.path + "/Line.ini";
    std::ofstream(file, std::ios::binary) << filledIn(c.lineIni, uri);
    const auto loaded = LineConfig::load(file);
    if (!loaded) {
        EXPECT_EQ(loaded.error().kind, LineErrorKind::Config);
        absent("Line.ini error", loaded.error().message);
        a.line = std::make_unique<LineNumbering>(loaded.error().message);
    } else {
        ASSERT_TRUE(loaded.value());
        LineConfig config = *loaded.value();
        config.station = "station-a";
        a.line = std::make_unique<LineNumbering>(config, a.folder.path);
    }
    ASSERT_TRUE(a.line->refusal()) << "a line that can never work is refused, not offline";
    EXPECT_FALSE(a.line->offline());
    const std::string refusal = *a.line->refusal();
    absent("refusal", refusal);
    const auto said = [&](const std::string& what) {
        std::size_t n = 0;
        for (auto p = refusal.find(what); p != std::string::npos; p = refusal.find(what, p + 1))
            ++n;
        return n;
    };
    EXPECT_LE(said("the line's database"), 1u) << refusal;

    const RunOutcome out = a.go(1);
    EXPECT_EQ(out.reason, FailReason::LineUnusable);
    absent("outcome", out.reasonText());
    const auto journal = a.folder.lines("attempts-");
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_NE(journal[1].find("line_unusable"), std::string::npos) << journal[1];
    absent("journal", journal[1]);

    // Mended, the station sends its journal to the ledger.
    a.connect();
    ASSERT_FALSE(a.line->refusal()) << *a.line->refusal();
    a.line->settle(); // the backlog goes in the background
    const std::string stored =
        db.query("SELECT string_agg(reason_code || ' ' || reason_text, '|') FROM rfbind.attempts");
    EXPECT_NE(stored.find("line_unusable"), std::string::npos) << stored;
    absent("ledger", stored);
    const auto fetched = AttemptsQuery::fetch(db.reader("watcher"), "2000-01-01", "2999-12-31");
    ASSERT_TRUE(fetched.ok()) << fetched.error().message;
    const auto report = ProductionReport::build(*fetched, "2000-01-01", "2999-12-31");
    EXPECT_NE(report.text().find("line_unusable"), std::string::npos);
    absent("report", report.text());
    absent("report page", report.html());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ABadLine,
    testing::Values(
        BadLine{"colon_for_equals", "[Line]\nDatabase: postgresql://{user}:Typo-S3cret@{host}/{db}\n",
                "Typo-S3cret"},
        BadLine{"password_on_its_own_line",
                "[Line]\nDatabase=postgresql://{user}@{host}/{db}\nLone-S3cret\n", "Lone-S3cret"},
        BadLine{"unencoded_at", "[Line]\nDatabase=postgresql://{user}:p@At-S3cret@{host}/{db}\n",
                "At-S3cret"},
        BadLine{"bad_percent", "[Line]\nDatabase=postgresql://{user}:Pct-S3cret%zz@{host}/{db}\n",
                "Pct-S3cret"},
        BadLine{"tls_the_server_lacks",
                "[Line]\nDatabase=postgresql://{user}:{password}@{host}/{db}?sslmode=require\n",
                nullptr},
        BadLine{"sslmode_libpq_lacks",
                "[Line]\nDatabase=postgresql://{user}:{password}@{host}/{db}?sslmode=sometimes\n",
                nullptr}),
    [](const testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

struct WaitsCase {
    const char* name;
    bool randomRadioIds;
};

class LineStationWaits : public testing::TestWithParam<WaitsCase> {};

// Once a station is under way it never waits for its line between Go and a unit's first byte
// more than once, and never after it: the next block is leased and the next radio IDs are
// claimed while earlier units are programmed, a use reaches the ledger while its unit is, and
// the journal goes out after the unit. Blocks of 4 make the units cross several blocks.
TEST_P(LineStationWaits, AUnitWaitsForItsLineAtMostOnceBeforeItsFirstByteAndNeverAfter) {
    TestDatabase db;
    LineStation a(db.station("station-a"), "station-a", 4);
    a.rxRFID.SetIsRandom(GetParam().randomRadioIds);
    a.txRFID.SetIsRandom(GetParam().randomRadioIds);
    Handed handed;
    for (std::uint32_t unit = 0; unit < 12; ++unit) {
        handed.add(a.go(100 + unit));
        if (unit == 0) {
            // The start: the station resumes or leases its blocks (and claims its first IDs).
            EXPECT_GT(a.waitsBeforeFirstByte, 1u) << "the first unit leases while it waits";
            continue;
        }
        EXPECT_LE(a.waitsBeforeFirstByte, 1u) << "unit " << unit;
        EXPECT_EQ(a.waitsAfterFirstByte, 0u) << "unit " << unit;
    }
    EXPECT_GE(std::stoi(db.query("SELECT count(*) FROM rfbind.leases WHERE kind = 'rx_serial'")), 3);
    EXPECT_EQ(db.query("SELECT count(*) FROM rfbind.attempts"), "12");
}

INSTANTIATE_TEST_SUITE_P(Lines, LineStationWaits,
                         testing::Values(WaitsCase{"SequentialRadioIds", false},
                                         WaitsCase{"RandomRadioIds", true}),
                         [](const auto& info) { return std::string(info.param.name); });

/// Random draws from a few hundred IDs, bit 23 set at random: two stations drawing from it
/// often draw the same ID on air.
struct CrowdedRandom : RfidRandomSource {
    explicit CrowdedRandom(std::uint32_t seed) : engine(seed) {}
    void reseed() override {}
    std::uint32_t draw24() override {
        const std::uint32_t r = static_cast<std::uint32_t>(engine());
        return 0x123400u + (r % 256u) + ((r >> 16) & 1u ? 0x800000u : 0u);
    }
    std::mt19937 engine;
};

// The stock claimed ahead is each station's own: two stations drawing from the same few IDs
// never put one ID on air twice, a unit's receiver and transmitter differ on air, and every
// ID written is claimed in the ledger by the station that wrote it.
TEST(LineStation, RandomRadioIdsFromTheStockAreUniqueAcrossTwoStations) {
    TestDatabase db;
    LineStation a(db.station("station-a"), "station-a");
    LineStation b(db.station("station-b"), "station-b");
    std::uint32_t seed = 1;
    for (LineStation* s : {&a, &b})
        for (TProdRFID* g : {&s->rxRFID, &s->txRFID}) {
            g->SetIsRandom(true);
            g->SetRandomSource(std::make_unique<CrowdedRandom>(seed++));
        }
    Handed handed;
    std::map<std::uint32_t, std::string> writer;
    for (std::uint32_t unit = 0; unit < 8; ++unit)
        for (LineStation* s : {&a, &b}) {
            const RunOutcome out = s->go(200 + unit);
            handed.add(out);
            for (const std::uint32_t id : {out.ids->R, out.ids->T})
                writer[LineLedger::onAirRadioId(id)] = s->name;
        }
    for (const auto& [onAir, station] : writer)
        EXPECT_EQ(db.query("SELECT station FROM rfbind.radio_id_claims WHERE on_air_id = " +
                           std::to_string(onAir)),
                  station)
            << std::hex << onAir;
}

// A station closed while its server hangs does not wait for it longer than one ledger
// deadline, and a unit handed its numbers then does not wait for the server at all.
TEST(LineStation, ClosingWithAHungServerEndsWithinTheLedgersDeadline) {
    TestDatabase db;
    LineProxy proxy(serverPortOf(db.uri()));
    LineStation a(proxy.through(db.station("station-a")), "station-a", 10);
    ASSERT_TRUE(a.go(1).passed);

    proxy.stall();
    const std::size_t waits = a.line->ledgerWaits();
    const auto handing = std::chrono::steady_clock::now();
    UnitNumbers unit;
    NumberingGenerators generators{a.rxSN, a.txSN, a.rxRFID, a.txRFID};
    EXPECT_FALSE(a.line->handOut(a.recipe, generators, unit)) << "the lease has room";
    a.line->attemptJournalled();
    EXPECT_LT(std::chrono::steady_clock::now() - handing, std::chrono::seconds(1));
    EXPECT_EQ(a.line->ledgerWaits(), waits);

    const auto closing = std::chrono::steady_clock::now();
    a.line.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing,
              kLineCallDeadline + std::chrono::seconds(2));
}

} // namespace
