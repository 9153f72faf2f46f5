// The change counters of the two files: raised once by each command that wrote to its file,
// in the command's transaction, and seen by another program on the same files.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "core/common/prompter.h"
#include "core/tables/bulk_rows.h"
#include "support/book.h"

namespace durafin::tables {
namespace {

class ChangeCount : public ::testing::Test {
protected:
    // b is declared before db because members are initialised in declaration order, and db is
    // bound to the database that b owns.
    test::Book b;
    Database& db = *b.db;

    // The counters after `command`, as they were before it.
    ChangeCounts delta(const std::function<void()>& command) {
        // Taken before the command runs, so the difference counts only what this one command did,
        // even when earlier cases have already raised the counters.
        const ChangeCounts before = db.change_counts();
        // Stopped and std::runtime_error are swallowed so that the cases that end in them can
        // still be measured. Any other exception leaves delta and fails the test.
        try {
            command();
        } catch (const Stopped&) {
        } catch (const std::runtime_error&) {
        }
        const ChangeCounts after = db.change_counts();
        // Each file's counter is subtracted on its own, so a command that writes both files shows
        // {1, 1} rather than a single total.
        return {after.shared - before.shared, after.account - before.account};
    }
    void add_type(const std::string& lx) {
        db.command([&] { test::add_row(db, "lx", {{"Lx", lx}, {"Lxm", "类型" + lx}}); });
    }
};

// All the cases run in turn on one database, so later cases start from counters the earlier ones
// raised. The undone case expects {0, 0} because its rolled-back write must not leave its counter
// raised. The stop case expects {0, 1} because the write made before the stop is kept.
TEST_F(ChangeCount, EachCommandThatWritesRaisesItsFilesCounterOnce) {
    struct Case {
        const char* what;
        std::function<void()> command;
        ChangeCounts raised;
    } cases[] = {
        {"two account rows",
         [&] { db.command([&] { b.add("", "01", "1001", "600000"), b.add("", "01", "1001", "xj"); }); },
         {0, 1}},
        {"a shared row", [&] { add_type("q"); }, {1, 0}},
        {"both files", [&] { db.command([&] { b.add("", "01", "1001", "600001"), add_type("r"); }); }, {1, 1}},
        {"a read", [&] { db.command([&] { db.select(Tr2Row::def()), db.select(table_def("lx")); }); }, {0, 0}},
        {"a command undone by an error",
         [&] { db.command([&] { b.add("", "01", "1001", "600002"), throw std::runtime_error("断了"); }); },
         {0, 0}},
        {"a stop before any write", [&] { db.command([] { throw Stopped("停"); }); }, {0, 0}},
        {"a stop after a write, which keeps it",
         [&] { db.command([&] { b.add("", "01", "1001", "600003"), throw Stopped("停"); }); },
         {0, 1}},
        {"a table emptied", [&] { db.command([&] { db.empty(Tr2Row::def()); }); }, {0, 1}},
    };
    for (const Case& c : cases) {
        const ChangeCounts d = delta(c.command);
        EXPECT_EQ(d.shared, c.raised.shared) << c.what;
        EXPECT_EQ(d.account, c.raised.account) << c.what;
    }
    // The last case emptied that table, so nothing the earlier cases left in it remains.
    EXPECT_EQ(db.count(Tr2Row::def()), 0);
}

TEST_F(ChangeCount, WritesLeftUncountedRaiseNothing) {
    // The counters are read before the write in the same command, and the command then leaves its
    // writes uncounted, so neither file's counter moves.
    const ChangeCounts d = delta([&] {
        db.command([&] {
            db.change_counts();
            b.add("", "01", "1001", "600000");
            db.leave_writes_uncounted();
        });
    });
    EXPECT_EQ(d, (ChangeCounts{0, 0}));
    // Writes before the counters were read in the same command are counted.
    const ChangeCounts earlier = delta([&] {
        // The first write comes before the counters are read and is counted. The second write
        // comes after and is not, so the account file rises by exactly 1.
        db.command([&] {
            b.add("", "01", "1001", "600001");
            db.change_counts();
            b.add("", "01", "1001", "600002");
            db.leave_writes_uncounted();
        });
    });
    EXPECT_EQ(earlier, (ChangeCounts{0, 1}));
}

TEST_F(ChangeCount, AnotherProgramSeesTheCountersWithTheWrites) {
    // A second Database on the same directory with the same account folder attached stands in for
    // another program that shares the files.
    auto other = Database::open(b.dir.path());
    other->attach_account(b.dir.path() / "demo");
    const ChangeCounts seen = other->change_counts();
    db.command([&] { b.add("", "01", "1001", "600000"); });
    add_type("q");
    // Both of db's commands have committed, so the other handle sees each file raised by one.
    EXPECT_EQ(other->change_counts(), (ChangeCounts{seen.shared + 1, seen.account + 1}));
    other->command([&] { test::add_row(*other, "tr2", {{"CODE", "600001"}}); });
    // db now sees its own account write plus the other handle's write, which makes 2. The shared
    // file still shows only add_type's 1.
    EXPECT_EQ(db.change_counts(), (ChangeCounts{seen.shared + 1, seen.account + 2}));
}

}  // namespace
}  // namespace durafin::tables
