// Every text of every About box fits the box it is shown in, at the house font: a clipped
// line ("Vrite and verify through the ROM bootstrap loade") is what a user sees first of a
// program.
#include <QLabel>
#include <QTest>

#include <memory>

#include "drovelin/drovelin_texts.h"
#include "frame/about_box.h"
#include "marlquin/about_dialog.h"
#include "marlquin/marlquin_texts.h"
#include "tessmoor/tessmoor_texts.h"

namespace vantor {

// The rows carry only a program's name; Make turns it into that program's dialog, so one measuring
// loop serves each box.
class AboutBoxTest : public QObject {
    Q_OBJECT
private slots:
    void everyLineFits_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("Marlquin") << "Marlquin";
        QTest::newRow("Tessmoor") << "Tessmoor";
        QTest::newRow("Drovelin") << "Drovelin";
    }
    void everyLineFits()
    {
        QFETCH(QString, program);
        const std::unique_ptr<QDialog> box = Make(program);
        // Showing the box polishes its labels and activates any layout, so the fonts and
        // rectangles read below are the final ones.
        box->show();
        int texts = 0;
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            // A label that holds only a picture has an empty text: there is nothing to measure,
            // and it must not count as a text.
            if (label->text().isEmpty())
                continue;
            ++texts;
            // The text is measured as one unwrapped line, so a label that relies on word wrap
            // would fail here once its text is wider than the label.
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            const QRect inside = label->contentsRect();
            QVERIFY2(
                needed <= inside.width(),
                qPrintable(
                    QStringLiteral("\"%1\" needs %2 px, has %3").arg(label->text()).arg(needed).arg(inside.width())));
            QVERIFY2(label->fontMetrics().height() <= inside.height(), qPrintable(label->text()));
            QVERIFY(box->rect().contains(label->geometry()));
        }
        // Without a minimum the test would pass on a box with no text at all, since the loop would
        // check nothing.
        QVERIFY(texts >= 2);
    }

private:
    static std::unique_ptr<QDialog> Make(const QString& program)
    {
        if (program == QLatin1String("Marlquin"))
            return std::make_unique<CMarlquinAboutDlg>(nullptr);
        if (program == QLatin1String("Tessmoor"))
            return std::make_unique<frame::AboutBox>(
                nullptr, QStringLiteral("About Tessmoor"), QStringLiteral(":/icons/tessmoor-about"),
                QStringLiteral("Tessmoor Version %1").arg(TessmoorVersion), TessmoorAboutLine1, TessmoorAboutLine2);
        // Any name not matched above ends here, so a new row needs its own branch or it would
        // measure the Drovelin box again.
        return std::make_unique<frame::AboutBox>(
            nullptr, QStringLiteral("About Drovelin"), QStringLiteral(":/icons/32/drovelin.png"),
            QStringLiteral("Drovelin Version %1").arg(DrovelinVersion), DrovelinAboutLine);
    }
};

}  // namespace vantor

QTEST_MAIN(vantor::AboutBoxTest)
#include "about_box_test.moc"
