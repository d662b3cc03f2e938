/*
 * Covers advances and bonuses from the store up to the list and the edit form, all over one
 * temporary database with a fixed clock. Store tests check what a save or delete writes and which
 * inputs or ids it refuses. List tests check order, search and card texts, and that the list
 * follows changes made through the store. Form tests check starting values, how typed amounts are
 * read and how a failed save is reported. Saves and first loads are asynchronous, so the tests
 * await them, or wait for a signal or status, before they look at the result.
 */
#include "base/errors.h"
#include "domain/money/money_rules.h"
#include "features/money_items/money_item_form_model.h"
#include "features/money_items/money_items_model.h"
#include "features/workers_tab/worker_form_model.h"
#include "test_support.h"
#include "ui/app_context.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dx;
using test::await;

namespace {

// One context over a temporary folder: site 1 with An (active, no phone) and
// Bình (left, with a phone), site 2 with Chi; today is 10/03/2025.
class MoneyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The models and forms are built without arguments and find the database through this
        // instance, so it is set before a test creates one.
        ui::AppContext::setInstance(&context);
        await(context.database().execute("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho'), (2, 'Cầu cảng')"));
        await(context.database().execute(
            "INSERT INTO workers (id, project_id, full_name, role, phone, daily_rate, is_active) VALUES "
            "(1, 1, 'An', 'Thợ hồ', NULL, 300000, 1), (2, 1, 'Bình', 'Thợ sắt', '0901234567', 350000, 0), "
            "(3, 2, 'Chi', 'Công nhân', NULL, 400000, 1)"));
    }
    void TearDown() override { ui::AppContext::setInstance(nullptr); }

    db::MoneyItemsStore& store() { return context.moneyItems(); }
    db::Rows rows() {
        return await(context.database().query("SELECT id, project_id, worker_id, date, type, amount, note "
                                              "FROM adjustments ORDER BY id"));
    }
    // An advance for worker 1 on 05/03/2025, for tests where only the amount or the note matters.
    // The braces follow the input's field order: worker, date, type, amount, note.
    static db::MoneyItemInput advance(double amount, QString note = {}) {
        return {1, QDate(2025, 3, 5), QStringLiteral("ADVANCE"), amount, std::move(note)};
    }
    // The ids in the order the model shows them, once it has its lists.
    static std::vector<qint64> shownIds(money_items::MoneyItemsModel& model) {
        std::vector<qint64> ids;
        for (int i = 0; i < model.rowCount(); ++i)
            ids.push_back(model.data(model.index(i), money_items::MoneyItemsModel::IdRole).toLongLong());
        return ids;
    }
    static bool ready(const money_items::MoneyItemsModel& model) { return model.status() == db::LoadStatus::Ready; }

    // Must stay above the context, which reads its paths while being built and is destroyed first.
    test::TempDatabase file;
    ui::AppContext context{{std::make_shared<platform::FilePreferencesStore>(file.dir() + "/prefs.json"), std::nullopt,
                            file.path(), [] { return QDateTime(QDate(2025, 3, 10), QTime(9, 30)); }}};
};

} // namespace

TEST_F(MoneyTest, SavingAnEditedItemRewritesItInPlaceAndKeepsItsId) {
    const qint64 id = await(store().save(1, advance(500000, "ứng tiền xe"), std::nullopt));
    // Passing an id turns the save into an update. Every field differs from the first save, so a
    // column left unwritten would show below.
    const qint64 again = await(
        store().save(1, {2, QDate(2025, 3, 7), QStringLiteral("BONUS"), 2500000, QStringLiteral("thưởng tết")}, id));
    EXPECT_EQ(again, id);
    const auto all = rows();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].value("id").toLongLong(), id);
    EXPECT_EQ(all[0].value("worker_id").toLongLong(), 2);
    EXPECT_EQ(all[0].value("date").toString(), "2025-03-07");
    EXPECT_EQ(all[0].value("type").toString(), "BONUS");
    EXPECT_EQ(all[0].value("amount").toDouble(), 2500000);
    EXPECT_EQ(all[0].value("note").toString(), "thưởng tết");
}

TEST_F(MoneyTest, NotesAreStoredTrimmedAndASpacesOnlyNoteAsNone) {
    struct Case {
        QString typed;
        QVariant stored;
    };
    const Case cases[] = {{"   ", QVariant()}, {"", QVariant()}, {"  ứng tiền xe ", "ứng tiền xe"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        const qint64 id = await(store().save(1, advance(100000, k.typed), std::nullopt));
        const auto stored = await(context.database().query("SELECT note FROM adjustments WHERE id = ?", {id}));
        // A null QVariant reads as an empty string, just as a stored empty note would, so null is
        // compared on its own before any text.
        EXPECT_EQ(stored.at(0).value("note").isNull(), k.stored.isNull());
        if (!k.stored.isNull()) {
            EXPECT_EQ(stored.at(0).value("note").toString(), k.stored.toString());
        }
    }
}

TEST_F(MoneyTest, AnAmountOrTypeOutsideTheRulesIsRefusedBeforeTheDatabase) {
    struct Case {
        const char* label;
        QString type;
        double amount;
    };
    // NaN has a case of its own because each ordered comparison with it is false, so a check such
    // as "amount <= 0" alone would let it through. The type is matched exactly, which is why lower
    // case is refused.
    const Case cases[] = {
        {"zero", "ADVANCE", 0},
        {"negative", "BONUS", -500},
        {"fraction", "ADVANCE", 1500.5},
        {"above the range", "ADVANCE", 1e12},
        {"not a number", "ADVANCE", std::numeric_limits<double>::quiet_NaN()},
        {"unknown type", "SALARY", 500000},
        {"type in lower case", "advance", 500000},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        try {
            // await rethrows the failure of the save. Only a FormatError is caught, so any other
            // kind of exception still fails the test.
            await(store().save(1, {1, QDate(2025, 3, 5), k.type, k.amount, {}}, std::nullopt));
            ADD_FAILURE() << "saved";
        } catch (const base::FormatError& e) {
            EXPECT_EQ(e.message(), "Loại khoản hoặc số tiền không hợp lệ.");
        }
    }
    EXPECT_TRUE(rows().empty());
}

TEST_F(MoneyTest, AnUpdateThatFindsNoRowOfTheSiteChangesNothing) {
    const qint64 id = await(store().save(1, advance(500000), std::nullopt));
    struct Case {
        const char* label;
        qint64 siteId;
        qint64 itemId;
    };
    // The update has to match the item and the site together: the first case has an existing id
    // under the wrong site, the second the right site with an id that is not there.
    const Case cases[] = {{"item of another site", 2, id}, {"item gone", 1, id + 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        try {
            // Worker 3 belongs to site 2, so in the first case the worker fits the site and the
            // item alone is the reason to refuse.
            await(store().save(k.siteId, {3, QDate(2025, 3, 6), QStringLiteral("BONUS"), 1000, {}}, k.itemId));
            ADD_FAILURE() << "saved";
        } catch (const base::StateError& e) {
            // Both cases give the same text, so the caller is not told that the item exists on
            // another site.
            EXPECT_EQ(e.message(), "Bản ghi không còn tồn tại trong dự án này.");
        }
    }
    const auto all = rows();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].value("project_id").toLongLong(), 1);
    EXPECT_EQ(all[0].value("amount").toDouble(), 500000);
}

TEST_F(MoneyTest, ADeleteThatFindsNoRowFailsAndAnnouncesNothing) {
    const qint64 id = await(store().save(1, advance(500000), std::nullopt));
    auto items = context.moneyItemsOfSite(1);
    int deliveries = 0;
    QObject::connect(items.get(), &db::WatchedQuery::changed, [&] { ++deliveries; });
    // The first delivery has to arrive before the baseline is taken; otherwise it would be counted
    // as one caused by a failed delete. value() can still be null until then.
    ASSERT_TRUE(test::waitUntil([&] { return items->value() && items->value()->size() == 1; }));
    const int before = deliveries;

    // Of another site: refused like a missing row.
    for (const auto& [siteId, itemId] : {std::pair<qint64, qint64>{2, id}, {1, id + 1}}) {
        try {
            await(store().remove(siteId, itemId));
            ADD_FAILURE() << "deleted";
        } catch (const base::StateError& e) {
            EXPECT_EQ(e.message(), "Bản ghi không còn tồn tại trong dự án này.");
        }
    }
    // A missing notification can only be shown by giving a late one time to arrive.
    test::settle();
    EXPECT_EQ(deliveries, before);

    // The counterpart to the refused deletes: a real one does reach the same watcher, so the
    // unchanged count above was not due to a dead connection.
    await(store().remove(1, id));
    EXPECT_TRUE(test::waitUntil([&] { return items->value()->empty(); }));
    EXPECT_GT(deliveries, before);
}

TEST_F(MoneyTest, TheListIsOrderedByDateThenByIdNewestFirst) {
    await(
        context.database().execute("INSERT INTO adjustments (id, project_id, worker_id, date, type, amount) VALUES "
                                   "(1, 1, 1, '2025-03-09', 'ADVANCE', 1000), (2, 1, 2, '2025-03-05', 'BONUS', 1000), "
                                   "(3, 1, 1, '2025-03-05', 'BONUS', 1000), (4, 1, 1, '2025-02-28', 'ADVANCE', 1000), "
                                   "(5, 2, 3, '2025-03-10', 'ADVANCE', 1000)"));
    money_items::MoneyItemsModel model;
    model.setSiteId(1);
    ASSERT_TRUE(test::waitUntil([&] { return ready(model); }));
    // Item 1 leads by date despite its low id, and 3 precedes 2 on their shared date. Item 5 has
    // the newest date of all but belongs to site 2, so it must not appear.
    EXPECT_EQ(shownIds(model), (std::vector<qint64>{1, 3, 2, 4}));
    EXPECT_EQ(model.data(model.index(0), money_items::MoneyItemsModel::DateTextRole).toString(), "09/03/2025");

    // A new item on an older date goes to its date's place, above the older ids.
    const qint64 added =
        await(store().save(1, {2, QDate(2025, 3, 5), QStringLiteral("ADVANCE"), 1000, {}}, std::nullopt));
    // The save is finished by now, but the list catches up through its own reload, so the test
    // waits for the fifth row.
    ASSERT_TRUE(test::waitUntil([&] { return model.count() == 5; }));
    EXPECT_EQ(shownIds(model), (std::vector<qint64>{1, added, 3, 2, 4}));
}

TEST_F(MoneyTest, TheSearchMatchesTheWorkersNameAndTheNoteFolded) {
    await(context.database().execute(
        "INSERT INTO adjustments (id, project_id, worker_id, date, type, amount, note) VALUES "
        "(1, 1, 1, '2025-03-09', 'ADVANCE', 200000, 'Ứng tiền xe'), (2, 1, 2, '2025-03-05', 'BONUS', 300000, NULL), "
        "(3, 1, 2, '2025-03-04', 'ADVANCE', 100000, 'Tiền cơm An')"));
    money_items::MoneyItemsModel model;
    model.setSiteId(1);
    ASSERT_TRUE(test::waitUntil([&] { return ready(model); }));
    struct Case {
        const char* query;
        std::vector<qint64> ids;
    };
    // Item 2 has no note, so a search has to cope with null there and can find it by the name Bình
    // only.
    const Case cases[] = {
        {"", {1, 2, 3}},   {"XE", {1}}, // a word of the note, not of the name
        {"ung tien", {1}},              // without diacritics
        {"binh", {2, 3}},               // the name
        {"an", {1, 3}},                 // An's item and a note naming An
        {"đồng", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.query);
        // The rows are read right after this with no wait, so the filter must work on the items
        // already loaded.
        model.setQuery(QString::fromUtf8(k.query));
        EXPECT_EQ(shownIds(model), k.ids);
        EXPECT_EQ(model.count(), int(k.ids.size()));
    }
    // Another site starts with an empty search.
    QSignalSpy cleared(&model, &money_items::MoneyItemsModel::queryChanged);
    // The last case left "đồng" as the query, so clearing it is a real change and has to be
    // announced exactly once.
    model.setSiteId(2);
    EXPECT_EQ(model.query(), "");
    EXPECT_EQ(cleared.count(), 1);
}

TEST_F(MoneyTest, CardsReadTheSignedAmountKindAndWorker) {
    await(context.database().execute(
        "INSERT INTO adjustments (id, project_id, worker_id, date, type, amount) VALUES "
        "(1, 1, 1, '2025-03-09', 'ADVANCE', 500000), (2, 1, 2, '2025-03-05', 'BONUS', 1500000)"));
    money_items::MoneyItemsModel model;
    model.setSiteId(1);
    ASSERT_TRUE(test::waitUntil([&] { return ready(model); }));
    using R = money_items::MoneyItemsModel;
    // The stored amount is positive and the sign comes from the type. An advance gets the true
    // minus sign U+2212, not a hyphen, so text typed with a hyphen would not compare equal.
    EXPECT_EQ(model.data(model.index(0), R::AmountTextRole).toString(), QString::fromUtf8("\u2212500.000đ"));
    EXPECT_EQ(model.data(model.index(0), R::TypeLabelRole).toString(), "Tạm ứng");
    EXPECT_EQ(model.data(model.index(0), R::WorkerNameRole).toString(), "An");
    EXPECT_EQ(model.data(model.index(1), R::AmountTextRole).toString(), "+1.500.000đ");
    EXPECT_EQ(model.data(model.index(1), R::TypeLabelRole).toString(), "Thưởng / Phụ cấp");
    // Both workers, the one who left included, in the workers list's order.
    const auto options = model.workerOptions();
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0].toMap().value("label").toString(), "An • Thợ hồ");
    // Bình has both a role and a phone, and the phone wins; An has no phone and is told apart by
    // his role.
    EXPECT_EQ(options[1].toMap().value("label").toString(), "Bình • 0901234567 (đã nghỉ)");
    EXPECT_EQ(model.workerCount(), 2);
}

TEST_F(MoneyTest, ANewItemStartsAsAnAdvanceTodayWithTheOnlyWorkerChosen) {
    money_items::MoneyItemFormModel single;
    single.setProperty("workers",
                       QVariantList{QVariantMap{{"id", 3}, {"fullName", "Chi"}, {"label", "Chi • Công nhân"}}});
    EXPECT_FALSE(single.editing());
    EXPECT_EQ(single.initialType(), "ADVANCE");
    // With a single worker there is nothing to choose, so the form starts with that one. With two,
    // as below, it starts with none.
    EXPECT_EQ(single.initialWorkerId().toLongLong(), 3);
    EXPECT_EQ(single.dateText(), "10/03/2025");
    // The clock says 09:30, but the form keeps the day alone, at midnight.
    EXPECT_EQ(single.date(), QDateTime(QDate(2025, 3, 10), QTime(0, 0)));
    EXPECT_EQ(single.initialAmount(), "");
    EXPECT_EQ(single.initialNote(), "");

    money_items::MoneyItemFormModel two;
    two.setProperty("siteId", 1);
    two.setProperty("workers", QVariantList{QVariantMap{{"id", 1}}, QVariantMap{{"id", 2}}});
    EXPECT_FALSE(two.initialWorkerId().isValid());
    // The amount is valid here, so the missing worker is the only reason to refuse. The check
    // comes before any write, which is why the form is not busy afterwards.
    two.save("ADVANCE", QVariant(), "500000", "");
    EXPECT_EQ(two.workerError(), "Chọn nhân công");
    EXPECT_FALSE(two.busy());
    test::settle();
    EXPECT_TRUE(rows().empty());
}

TEST_F(MoneyTest, AnAmountOfZeroIsRefusedHereWhileTheWorkerFormTakesADailyRateOfZero) {
    money_items::MoneyItemFormModel form;
    form.setProperty("siteId", 1);
    // A comma is not taken as a decimal or grouping mark, and the minus sign is not skipped, so
    // neither "1,5" nor "-500" turns into a positive amount.
    for (const char* typed : {"0", "", "0đ", "1,5", "-500"}) {
        SCOPED_TRACE(typed);
        form.save("BONUS", 1, QString::fromUtf8(typed), "");
        EXPECT_EQ(form.amountError(), "Nhập số tiền nguyên lớn hơn 0");
        EXPECT_EQ(form.workerError(), "");
    }
    // A save that had slipped through would finish later, so the table is read only after a pause.
    test::settle();
    EXPECT_TRUE(rows().empty());

    workers_tab::WorkerFormModel workerForm;
    workerForm.setProperty("siteId", 1);
    QSignalSpy workerSaved(&workerForm, &workers_tab::WorkerFormModel::saved);
    workerForm.save("Dũng", "", "0", "", true);
    EXPECT_EQ(workerForm.rateError(), "");
    // The worker form accepts the same "0" that was refused above, and the saved signal marks the
    // row as written.
    ASSERT_TRUE(test::waitUntil([&] { return workerSaved.count() == 1; }));
    const auto rates = await(context.database().query("SELECT daily_rate FROM workers WHERE full_name = 'Dũng'"));
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_EQ(rates[0].value("daily_rate").toDouble(), 0);

    QSignalSpy saved(&form, &money_items::MoneyItemFormModel::saved);
    // The same form can be used again after refusals, and the old error is cleared. The dots and
    // the currency sign are dropped, giving 1500000.
    form.save("BONUS", 1, "1.500.000đ", "");
    EXPECT_EQ(form.amountError(), "");
    ASSERT_TRUE(test::waitUntil([&] { return saved.count() == 1; }));
    EXPECT_EQ(rows().at(0).value("amount").toDouble(), 1500000);
}

TEST_F(MoneyTest, EditingStartsFromTheItemAndSavesItUnderItsId) {
    const qint64 id = await(store().save(1, advance(2500000, "ứng"), std::nullopt));
    money_items::MoneyItemFormModel form;
    form.setProperty("siteId", 1);
    form.setItem({{"id", id},
                  {"projectId", 1},
                  {"workerId", 1},
                  {"date", "2025-03-05"},
                  {"type", "ADVANCE"},
                  {"amount", 2500000.0},
                  {"note", "ứng"}});
    EXPECT_TRUE(form.editing());
    // Plain digits are expected: Qt's default formatting of the double 2500000 would give
    // "2.5e+06", which the user could not sensibly edit.
    EXPECT_EQ(form.initialAmount(), "2500000");
    EXPECT_EQ(form.initialWorkerId().toLongLong(), 1);
    EXPECT_EQ(form.dateText(), "05/03/2025");
    EXPECT_EQ(form.initialNote(), "ứng");

    form.setDate(QDateTime(QDate(2025, 3, 8), QTime(0, 0)));
    QSignalSpy saved(&form, &money_items::MoneyItemFormModel::saved);
    // The dot groups thousands, so "300.000" is 300000 and not 300. The note of spaces replaces
    // "ứng" with null.
    form.save("BONUS", 2, "300.000", "  ");
    ASSERT_TRUE(test::waitUntil([&] { return saved.count() == 1; }));
    const auto all = rows();
    // Still one row, so the form passed the item's id on and did not add a second item.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].value("id").toLongLong(), id);
    EXPECT_EQ(all[0].value("date").toString(), "2025-03-08");
    EXPECT_EQ(all[0].value("type").toString(), "BONUS");
    EXPECT_EQ(all[0].value("worker_id").toLongLong(), 2);
    EXPECT_EQ(all[0].value("amount").toDouble(), 300000);
    EXPECT_TRUE(all[0].value("note").isNull());
}

TEST_F(MoneyTest, ASaveThatFailsKeepsTheFormOpenWithTheText) {
    const qint64 id = await(store().save(1, advance(500000), std::nullopt));
    money_items::MoneyItemFormModel form;
    form.setProperty("siteId", 1);
    form.setItem({{"id", id}, {"workerId", 1}, {"date", "2025-03-05"}, {"type", "ADVANCE"}, {"amount", 500000.0}});
    // Removes the row behind the form's back, so the save passes the form's own checks and fails
    // in the store.
    await(context.database().execute("DELETE FROM adjustments"));
    QSignalSpy saved(&form, &money_items::MoneyItemFormModel::saved);
    form.save("ADVANCE", 1, "600000", "");
    // save has to set busy before it returns; otherwise this would end at once and the error text
    // would be read too early.
    ASSERT_TRUE(test::waitUntil([&] { return !form.busy(); }));
    // The store's own message reaches the user unchanged.
    EXPECT_EQ(form.errorText(), "Bản ghi không còn tồn tại trong dự án này.");
    // saved marks success only, so whoever closes the form on that signal leaves it open here.
    EXPECT_EQ(saved.count(), 0);
}
