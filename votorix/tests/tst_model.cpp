/*
 * Checks the gradebook model without any window: a document's status, signals and password, the
 * subjects and marks it holds, their averages, and the helpers for texts and hashes. Tests that
 * need a document build their own, so nothing carries over from one to the next. The data
 * functions list inputs with expected results, and the function of the same name runs once for
 * each row. In the status table the edit itself is a column, so a single body can apply any of
 * them and then compare the status and the number of signals. The tests of averages share the
 * marks laid out by fill_year() and select them with bit masks for type and term.
 */
#include "mark.h"
#include "regxdocument.h"
#include "regxexception.h"
#include "regxutil.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

// Test table columns are stored through Qt's meta-type system, so this type and DocumentAction
// below must be declared before addColumn() and QFETCH can use them.
Q_DECLARE_METATYPE(FileStatus)

using DocumentAction = std::function<void(RegxDocument&)>;
Q_DECLARE_METATYPE(DocumentAction)

namespace {

const QDate term_end(2024, 12, 20);

// Two subjects with marks of every type on both sides of the first-term end, one of them
// on that very day (first term).
void fill_year(RegxDocument& document)
{
    document.docOwner()->firstTermEnd(term_end);
    document.addSubject(QStringLiteral("Matematica"));
    document.addSubject(QStringLiteral("Storia"));
    Subject* maths = document.subjectAt(0);
    maths->addMark(Mark(4, Written, QDate(2024, 10, 1), QString()));
    // This mark lies on the boundary: the end day still belongs to the first term, so a comparison
    // that left the day out would move the 8 into the second term.
    maths->addMark(Mark(8, Oral, term_end, QString()));
    maths->addMark(Mark(6, Practical, QDate(2025, 2, 3), QString()));
    // October 2025 comes after the term end and so counts as second term. It also gives October
    // marks from two calendar years, which averagesByMonth() relies on.
    maths->addMark(Mark(9, Written, QDate(2025, 10, 7), QString()));
    Subject* history = document.subjectAt(1);
    history->addMark(Mark(7, Oral, QDate(2024, 10, 15), QString()));
}

} // namespace

class TestModel : public QObject
{
    Q_OBJECT

private slots:
    void newDocumentDefaults();
    void statusChanges_data();
    void statusChanges();
    void passwords();
    void subjectsKeepTheirAddresses();
    void invalidIndexesAreIgnored();
    void averages_data();
    void averages();
    void averagesByMonth();
    void generalMediaWeighsEveryMark();
    void markValueSetterKeepsRange();
    void verifyMark_data();
    void verifyMark();
    void toString_data();
    void toString();
    void hashIsSaltedAndComparable();
};

void TestModel::newDocumentDefaults()
{
    RegxDocument document;
    // Created means that nothing has been changed yet. The first change turns it into New, not
    // Unsaved, as the status table shows.
    QCOMPARE(document.status(), Created);
    QCOMPARE(document.fileName(), QStringLiteral("Nuovo File"));
    QVERIFY(document.filePath().isEmpty());
    QCOMPARE(document.size(), qint64(0));
    QVERIFY(!document.hasProtection());
    QCOMPARE(document.subjectsCount(), 0);
    const Owner* owner = document.docOwner();
    QVERIFY(owner->name().isEmpty() && owner->surname().isEmpty() && owner->school().isEmpty());
    QCOMPARE(owner->year(), 1);
    QCOMPARE(owner->termType(), TrimesterPentamester);
    QCOMPARE(owner->firstTermEnd(), QDate::currentDate());
}

void TestModel::statusChanges_data()
{
    QTest::addColumn<FileStatus>("start");
    QTest::addColumn<DocumentAction>("action");
    QTest::addColumn<FileStatus>("end");
    QTest::addColumn<int>("changedSignals");
    QTest::addColumn<int>("savedSignals");

    // The actions run on a document that already holds one subject, so subjectAt(0) in the lambdas
    // below is not null.
    const DocumentAction setChanged = [](RegxDocument& d) { d.setChanged(); };
    const DocumentAction addSubject = [](RegxDocument& d) { d.addSubject(QString()); };
    const DocumentAction removeAll = [](RegxDocument& d) { d.removeAllSubjects(); };
    const DocumentAction rename = [](RegxDocument& d) { d.subjectAt(0)->name(QStringLiteral("x")); };
    const DocumentAction prof = [](RegxDocument& d) { d.subjectAt(0)->profType(StrictProf); };
    const DocumentAction addMark = [](RegxDocument& d) { d.subjectAt(0)->addMark(Mark(7, Oral, term_end, QString())); };
    const DocumentAction clearMarks = [](RegxDocument& d) { d.subjectAt(0)->removeAll(); };
    const DocumentAction ownerEdit = [](RegxDocument& d) { d.docOwner()->name(QStringLiteral("Anna")); };
    const DocumentAction toSaved = [](RegxDocument& d) { d.setStatus(Saved); };
    const DocumentAction toUnsaved = [](RegxDocument& d) { d.setStatus(Unsaved); };

    QTest::newRow("created, setChanged") << Created << setChanged << New << 1 << 0;
    QTest::newRow("saved, setChanged") << Saved << setChanged << Unsaved << 1 << 0;
    // New and Unsaved already stand for pending changes, so a further change emits nothing:
    // documentChanged reports the transition, not each edit.
    QTest::newRow("new, setChanged") << New << setChanged << New << 0 << 0;
    QTest::newRow("unsaved, setChanged") << Unsaved << setChanged << Unsaved << 0 << 0;
    QTest::newRow("saved, addSubject") << Saved << addSubject << Unsaved << 1 << 0;
    // Clearing an empty list still counts as a change, here for subjects and below for marks.
    QTest::newRow("saved, removeAll of nothing") << Saved << removeAll << Unsaved << 1 << 0;
    QTest::newRow("saved, rename subject") << Saved << rename << Unsaved << 1 << 0;
    QTest::newRow("saved, teacher type") << Saved << prof << Unsaved << 1 << 0;
    QTest::newRow("saved, addMark") << Saved << addMark << Unsaved << 1 << 0;
    QTest::newRow("saved, removeAll marks of none") << Saved << clearMarks << Unsaved << 1 << 0;
    // The setters of the owner do not reach the document's status. Code that edits the owner has
    // to call setChanged() itself if the document is to count as changed.
    QTest::newRow("saved, owner setter") << Saved << ownerEdit << Saved << 0 << 0;
    // setStatus() emits signals too: documentSaved on the way to Saved, documentChanged on the way
    // to Unsaved.
    QTest::newRow("unsaved, setStatus saved") << Unsaved << toSaved << Saved << 0 << 1;
    QTest::newRow("created, setStatus unsaved") << Created << toUnsaved << Unsaved << 1 << 0;
}

void TestModel::statusChanges()
{
    QFETCH(FileStatus, start);
    QFETCH(DocumentAction, action);
    QFETCH(FileStatus, end);
    QFETCH(int, changedSignals);
    QFETCH(int, savedSignals);

    RegxDocument document;
    document.addSubject(QStringLiteral("Latino"));
    // The order matters: adding the subject changes the status itself, so the starting status is
    // set after it, and the spies come last so that they count only what the action emits.
    document.setStatus(start);
    QSignalSpy changed(&document, &RegxDocument::documentChanged);
    QSignalSpy saved(&document, &RegxDocument::documentSaved);
    action(document);
    QCOMPARE(document.status(), end);
    QCOMPARE(changed.count(), changedSignals);
    QCOMPARE(saved.count(), savedSignals);
    // isChanged() is true for New and Unsaved and false for Created and Saved, so an untouched new
    // document has nothing to save.
    QCOMPARE(document.isChanged(), end == New || end == Unsaved);
}

void TestModel::passwords()
{
    RegxDocument document;
    document.setStatus(Saved);
    // An unprotected document takes a new password whatever the old one says.
    document.setPassword(QStringLiteral("garbage"), QStringLiteral("segreta1"));
    QVERIFY(document.hasProtection());
    QCOMPARE(document.status(), Unsaved);
    QVERIFY(document.checkPassword(QStringLiteral("segreta1")));
    QVERIFY(!document.checkPassword(QStringLiteral("segreta2")));

    try {
        document.setPassword(QStringLiteral("wrong"), QStringLiteral("other"));
        // Reached only when setPassword() does not throw; QFAIL then records the failure and
        // leaves the test function.
        QFAIL("a wrong old password was accepted");
    } catch (const RegxException& e) {
        QCOMPARE(e.message(), QStringLiteral("Vecchia password errata!"));
    }
    // The refused call has left the earlier password in force.
    QVERIFY(document.checkPassword(QStringLiteral("segreta1")));

    QVERIFY_EXCEPTION_THROWN(document.removePassword(QStringLiteral("wrong")), RegxException);
    QVERIFY(document.hasProtection());
    // The old password is right here, so the exception comes from the line break in the new one.
    // The check below shows that the old password survives this refusal as well.
    QVERIFY_EXCEPTION_THROWN(document.setPassword(QStringLiteral("segreta1"), QStringLiteral("a\nb")), RegxException);
    QVERIFY(document.checkPassword(QStringLiteral("segreta1")));

    document.setPassword(QStringLiteral("segreta1"), QStringLiteral("nuova"));
    QVERIFY(document.checkPassword(QStringLiteral("nuova")));
    // Back to Saved, so that the Unsaved below can come only from removePassword() and not from
    // the password change before it.
    document.setStatus(Saved);
    document.removePassword(QStringLiteral("nuova"));
    QVERIFY(!document.hasProtection());
    QCOMPARE(document.status(), Unsaved);
    // Without protection checkPassword() answers false, even for the password just removed.
    // Callers must ask hasProtection() first and not read false as a wrong password.
    QVERIFY(!document.checkPassword(QStringLiteral("nuova")));

    try {
        document.removePassword(QStringLiteral("nuova"));
        QFAIL("removing a password from an unprotected document succeeded");
    } catch (const RegxException& e) {
        // what() carries the message as UTF-8, so it has to be decoded before it is compared with
        // a QString.
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("Chiamata errata: impossibile rimuovere la password da un file non protetto!"));
    }
}

void TestModel::subjectsKeepTheirAddresses()
{
    RegxDocument document;
    document.addSubject(QStringLiteral(" Arte "));
    Subject* first = document.subjectAt(0);
    first->addMark(Mark(6, Written, term_end, QStringLiteral("a")));
    // Other code holds raw pointers to subjects and marks, as the mark editor does with
    // setCurrentMark(). A hundred additions to both lists would make a plain contiguous array of
    // objects move its elements and leave such pointers dangling.
    Mark* firstMark = first->markAt(0);
    for (int i = 0; i < 100; ++i) {
        document.addSubject(QString());
        first->addMark(Mark(7, Oral, term_end, QString()));
    }
    QCOMPARE(document.subjectAt(0), first);
    QCOMPARE(first->markAt(0), firstMark);
    // The model keeps the name as given, blanks included; trimming is left to its callers.
    QCOMPARE(first->name(), QStringLiteral(" Arte "));
    QCOMPARE(first->parentDoc(), &document);
    QCOMPARE(first->profType(), GoodProf);
    document.removeSubject(0);
    QCOMPARE(document.subjectsCount(), 100);
}

void TestModel::invalidIndexesAreIgnored()
{
    RegxDocument document;
    document.addSubject(QStringLiteral("Arte"));
    document.setStatus(Saved);
    // With one subject, index 1 is the first one past the end. Reading outside the range gives
    // nullptr, so callers can test the result instead of the index.
    QCOMPARE(document.subjectAt(1), nullptr);
    QCOMPARE(document.subjectAt(-1), nullptr);
    QCOMPARE(document.subjectAt(0)->markAt(0), nullptr);
    // A removal that finds nothing is no change, so the document stays Saved, unlike the removal
    // of all entries from an empty list.
    document.removeSubject(5);
    document.subjectAt(0)->removeMark(0);
    QCOMPARE(document.subjectsCount(), 1);
    QCOMPARE(document.status(), Saved);
}

void TestModel::averages_data()
{
    // The masks combine bits. For types, 1 is Written, 2 Oral and 4 Practical; for terms, 1 is the
    // first and 2 the second. 7 and 3 therefore select everything, and 5 means written or
    // practical.
    QTest::addColumn<int>("typeMask");
    QTest::addColumn<int>("termMask");
    QTest::addColumn<double>("general");
    QTest::addColumn<double>("maths");
    QTest::addColumn<double>("highest");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<int>("good");
    QTest::addColumn<int>("poor");

    // Maths: 4 W (term 1), 8 O (term 1, on the end day), 6 P (term 2), 9 W (term 2). History: 7 O (term 1).
    QTest::newRow("all, year") << 7 << 3 << 34.0 / 5 << 27.0 / 4 << 9.0 << 4.0 << 3 << 1;
    // First term: maths has 4 and 8, mean 6; with the 7 of history the general mean is (4 + 8 + 7)
    // / 3 = 19/3.
    QTest::newRow("all, first term") << 7 << 1 << 19.0 / 3 << 6.0 << 8.0 << 4.0 << 1 << 1;
    // Maths has 6 and 9 here, and both count as good: 6 is already a pass.
    QTest::newRow("all, second term") << 7 << 2 << 7.5 << 7.5 << 9.0 << 6.0 << 2 << 0;
    QTest::newRow("written, year") << 1 << 3 << 6.5 << 6.5 << 9.0 << 4.0 << 1 << 1;
    QTest::newRow("oral, first term") << 2 << 1 << 7.5 << 8.0 << 8.0 << 8.0 << 1 << 0;
    QTest::newRow("written or practical, second term") << 5 << 2 << 7.5 << 7.5 << 9.0 << 6.0 << 2 << 0;
    // When no mark matches, the averages are -1 but the highest and lowest marks are 0. Callers
    // have to test for a different value in each case.
    QTest::newRow("practical, first term: none") << 4 << 1 << -1.0 << -1.0 << 0.0 << 0.0 << 0 << 0;
    // An empty mask selects nothing; it does not mean "no filter".
    QTest::newRow("empty type mask: none") << 0 << 3 << -1.0 << -1.0 << 0.0 << 0.0 << 0 << 0;
}

void TestModel::averages()
{
    QFETCH(int, typeMask);
    QFETCH(int, termMask);
    QFETCH(double, general);
    QFETCH(double, maths);
    QFETCH(double, highest);
    QFETCH(double, lowest);
    QFETCH(int, good);
    QFETCH(int, poor);

    RegxDocument document;
    fill_year(document);
    const Subject* subject = document.subjectAt(0);
    // Only this value covers both subjects; those below concern maths alone.
    QCOMPARE(document.generalMedia(typeMask, termMask), general);
    QCOMPARE(subject->media(typeMask, termMask), maths);
    QCOMPARE(subject->highestMark(typeMask, termMask), highest);
    QCOMPARE(subject->lowestMark(typeMask, termMask), lowest);
    QCOMPARE(subject->goodMarksCount(typeMask, termMask), good);
    QCOMPARE(subject->poorMarksCount(typeMask, termMask), poor);
}

void TestModel::averagesByMonth()
{
    RegxDocument document;
    fill_year(document);
    // October holds marks of two calendar years (2024 and 2025): both count.
    QCOMPARE(document.generalMediaByMonth(7, 10), (4.0 + 9.0 + 7.0) / 3);
    // The second argument is the calendar month, not a term mask. Maths has 4 and 9 in October: 13
    // / 2 = 6.5.
    QCOMPARE(document.subjectAt(0)->mediaByMonth(7, 10), 6.5);
    QCOMPARE(document.subjectAt(0)->mediaByMonth(2, 10), -1.0);
    // The only oral mark of December is the 8 on the term end day.
    QCOMPARE(document.generalMediaByMonth(2, 12), 8.0);
    QCOMPARE(document.generalMediaByMonth(7, 6), -1.0);
    QCOMPARE(document.subjectAt(1)->mediaByMonth(7, 2), -1.0);
}

void TestModel::generalMediaWeighsEveryMark()
{
    RegxDocument document;
    document.addSubject(QStringLiteral("A"));
    document.addSubject(QStringLiteral("B"));
    document.subjectAt(0)->addMark(Mark(10, Written, term_end, QString()));
    // One 10 and three 6s: (10 + 18) / 4 = 7, since each mark weighs the same whatever its
    // subject.
    for (int i = 0; i < 3; ++i)
        document.subjectAt(1)->addMark(Mark(6, Written, term_end, QString()));
    // The mean of the subject means would be 8.
    QCOMPARE(document.generalMedia(7, 3), 7.0);
}

void TestModel::markValueSetterKeepsRange()
{
    Mark mark(10.25, Written, term_end, QStringLiteral("d"));
    QCOMPARE(mark.value(), 10.25);  // the constructor takes any value
    // The setter ignores a value outside 0 to 10 and keeps the old one, where the mark editor caps
    // at 10 before it stores. Both limits are themselves accepted, as 0 and 10 below show.
    mark.value(11);
    QCOMPARE(mark.value(), 10.25);
    mark.value(-0.5);
    QCOMPARE(mark.value(), 10.25);
    mark.value(0);
    QCOMPARE(mark.value(), 0.0);
    mark.value(10);
    QCOMPARE(mark.value(), 10.0);
    mark.value(6.66667);
    // strValue() gives the value without the rounding to three digits that regxutil::toString()
    // applies.
    QCOMPARE(mark.strValue(), QStringLiteral("6.66667"));
}

void TestModel::verifyMark_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // Accepted are the whole numbers 1 to 10, with a leading zero or up to two signs in any mix,
    // splits between neighbours with the lower number first, and decimals with one digit before
    // the point. 0.5 is valid although a bare 0 is not.
    const QStringList valid = { "7", "10", "1", "7+", "10++", "6--", "6+-", "07", "6/7", "9/10", "1/2", "6.5", "0.5", "9.99" };
    // The last two entries guard against loose patterns: a digit class that takes non-ASCII
    // digits, and an end anchor that matches before a final line break.
    const QStringList invalid = { "", "0", "11", "6/8", "7/6", "0/1", "10/11", "10.5", "7+++", " 7", "7 ", "a",
                                  "6,5", "+7", "6/7+", "6.", ".5", "٧", "7\n" };
    for (const QString& text : valid)
        QTest::newRow(qPrintable("valid " + text)) << text << true;
    // The quotes in the row name make blanks visible, so that " 7" and "7 " can be told apart in
    // the test output.
    for (const QString& text : invalid)
        QTest::newRow(qPrintable("invalid '" + text + "'")) << text << false;
}

void TestModel::verifyMark()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(Mark::verifyMark(text), valid);
}

void TestModel::toString_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("round");
    QTest::addColumn<bool>("words");
    QTest::addColumn<bool>("truncate");
    QTest::addColumn<QString>("text");

    // -1 is what the averages return when no mark matches. It shows as "***" with or without
    // rounding and words.
    QTest::newRow("no average") << -1.0 << true << true << false << "***";
    QTest::newRow("no average, plain") << -1.0 << false << false << false << "***";
    // truncate takes effect together with round: 5.9 drops to 5 here, while the next row rounds it
    // to 6.
    QTest::newRow("truncated") << 5.9 << true << false << true << "5";
    QTest::newRow("to nearest") << 5.9 << true << false << false << "6";
    QTest::newRow("half up in words") << 5.5 << true << true << false << "SEI";
    QTest::newRow("half truncated in words") << 5.5 << true << true << true << "CINQUE";
    QTest::newRow("just below half") << 6.49 << true << false << false << "6";
    QTest::newRow("zero in words") << 0.2 << true << true << false << "ZERO";
    QTest::newRow("ten in words") << 10.0 << true << true << false << "DIECI";
    // 10.5 would round to 11, but the words end at ten.
    QTest::newRow("above ten in words") << 10.5 << true << true << false << "DIECI";
    QTest::newRow("plain") << 7.25 << false << false << false << "7.25";
    // The plain form has three significant digits, not three decimals: 6.66667 becomes 6.67, while
    // 7.25 fits as it is and 8 gets no point.
    QTest::newRow("plain, 3 digits") << 6.66667 << false << false << false << "6.67";
    QTest::newRow("plain ignores words") << 6.66667 << false << true << false << "6.67";
    QTest::newRow("plain integer") << 8.0 << false << false << false << "8";
}

void TestModel::toString()
{
    QFETCH(double, value);
    QFETCH(bool, round);
    QFETCH(bool, words);
    QFETCH(bool, truncate);
    QFETCH(QString, text);
    QCOMPARE(regxutil::toString(value, round, words, truncate), text);
}

void TestModel::hashIsSaltedAndComparable()
{
    const QByteArray salt = regxutil::newSalt();
    const QByteArray otherSalt = regxutil::newSalt();
    // A salt that never changed would give equal passwords equal hashes.
    QVERIFY(salt != otherSalt);
    const QByteArray hash = regxutil::calculateHash(QStringLiteral("pàssword"), salt);
    QVERIFY(regxutil::sameHash(hash, regxutil::calculateHash(QStringLiteral("pàssword"), salt)));
    QVERIFY(!regxutil::sameHash(hash, regxutil::calculateHash(QStringLiteral("pàssword"), otherSalt)));
    // An accented letter must not be folded to its plain form before hashing, or two different
    // passwords would match.
    QVERIFY(!regxutil::sameHash(hash, regxutil::calculateHash(QStringLiteral("password"), salt)));
    QVERIFY(!hash.contains("pàssword"));
    // A shortened hash is not equal to the full one: sameHash() must compare the length too, not
    // just the leading bytes.
    QVERIFY(!regxutil::sameHash(hash, hash.left(8)));
}

// The guiless main creates a QCoreApplication, which is enough because no test here uses a widget.
QTEST_GUILESS_MAIN(TestModel)
#include "tst_model.moc"
