/*
 * Leads the user through a six-step calibration shown on three panels, with only one panel visible
 * and enabled at a time. Each step is a group box, and the step that is due is shown in bold.
 * Button clicks move the run along: normal settings enable normal printing, which moves to panel
 * 2; borderless settings mark step 4, and a timer moves the mark to step 5; printing the red line
 * moves to panel 3. There a valid number enables Fertig, which accepts the dialog. Printer
 * settings are changed through the printer support and are not put back here.
 */
#include "workspace/printdialogs/Kalibrierung.h"

#include "platform/Error.h"
#include "printing/CalibrationSheets.h"
#include "printing/PrinterSupport.h"
#include "workspace/printdialogs/DruckerEigenschaften.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Paper code handed to SetPaperByCode; the steps' texts ask for A4 paper.
constexpr int kA4Code = 9;
// Milliseconds that step 4 stays marked before the mark moves on to step 5.
constexpr int kStepPause = 2000;

// Wraps the widgets in a named group box and adds the box to the panel. The panel must already
// have a layout, as panel() gives it. Each widget is reparented to the box, so widgets created
// without a parent end up owned by the box.
QGroupBox *step(QWidget *panel, const char *name, const QString &title, const QList<QWidget *> &contents)
{
    auto *box = Named(new QGroupBox(title, panel), name);
    auto *layout = new QVBoxLayout(box);
    for (QWidget *widget : contents) {
        widget->setParent(box);
        layout->addWidget(widget);
    }
    panel->layout()->addWidget(box);
    return box;
}

// A read-only text box of at most 70 pixels height, created without a parent; step() gives it one.
QPlainTextEdit *memo(const char *name, const QString &text)
{
    auto *edit = Named(new QPlainTextEdit, name);
    edit->setReadOnly(true);
    edit->setPlainText(text);
    edit->setMaximumHeight(70);
    return edit;
}

QWidget *panel(QWidget *parent, const char *name)
{
    auto *widget = Named(new QWidget(parent), name);
    // The layout installs itself on the widget, which is where step() later finds it through
    // layout().
    new QVBoxLayout(widget);
    return widget;
}

} // namespace

// The buttons and the edit field get no parent here; step() reparents them into their group boxes.
TKalibrierung::TKalibrierung(QWidget *parent)
    : QDialog(parent), TLocalizerForm(this), panDisplay1(panel(this, "panDisplay1")),
      panDisplay2(panel(this, "panDisplay2")), panDisplay3(panel(this, "panDisplay3")),
      BtnDruckerEinstellungNormal(Named(new QPushButton(QStringLiteral("Druckereinstellungen")), "BtnDruckerEinstellungNormal")),
      BtnDruckenNormal(Named(new QPushButton(QStringLiteral("Drucken")), "BtnDruckenNormal")),
      BtnDruckerEinstellungRandlos(Named(new QPushButton(QStringLiteral("Druckereinstellungen")), "BtnDruckerEinstellungRandlos")),
      BtnDruckenRandlos(Named(new QPushButton(QStringLiteral("Drucken")), "BtnDruckenRandlos")),
      BtnFertig(Named(new QPushButton(QStringLiteral("Fertig")), "BtnFertig")),
      edKalibrierung(Named(new QLineEdit, "edKalibrierung")), Timer1(new QTimer(this))
{
    setWindowTitle(QStringLiteral("Kalibrierung"));
    gbSchritt1 = step(panDisplay1, "gbSchritt1", QStringLiteral("Schritt 1"),
                      {Named(new QLabel(QStringLiteral("Normaldruck (kein Randlosdruck)")), "lblNormaldruck"),
                       memo("meInfo", QStringLiteral("Stellen Sie in den Druckereinstellungen A4-Papier und den normalen "
                                                     "Druck mit Rand ein.")),
                       BtnDruckerEinstellungNormal});
    gbSchritt2 = step(panDisplay1, "gbSchritt2", QStringLiteral("Schritt 2"),
                      {memo("Memo1", QStringLiteral("Legen Sie ein Blatt A4-Papier ein und drucken Sie die Skala.")),
                       BtnDruckenNormal});
    gbSchritt3 = step(panDisplay2, "gbSchritt3", QStringLiteral("Schritt 3"),
                      {Named(new QLabel(QStringLiteral("Randlosdruck")), "lblRandlosdruck"),
                       memo("Memo2", QStringLiteral("Stellen Sie in den Druckereinstellungen A4-Papier und den "
                                                    "Randlosdruck ein.")),
                       BtnDruckerEinstellungRandlos});
    gbSchritt4 = step(panDisplay2, "gbSchritt4", QStringLiteral("Schritt 4"),
                      {memo("Memo3", QStringLiteral("Legen Sie das bedruckte Blatt so wieder ein, wie die Pfeile es "
                                                    "zeigen."))});
    gbSchritt5 = step(panDisplay2, "gbSchritt5", QStringLiteral("Schritt 5"),
                      {memo("Memo4", QStringLiteral("Drucken Sie die rote Linie auf dasselbe Blatt.")), BtnDruckenRandlos});
    gbSchritt6 = step(panDisplay3, "gbSchritt6", QStringLiteral("Schritt 6"),
                      {memo("Memo5", QStringLiteral("Geben Sie die Zahl des Balkens ein, den die rote Linie am "
                                                    "nächsten berührt.")),
                       Named(new QLabel(QStringLiteral("Kalibrierzahl:")), "lblKalibrierzahl"), edKalibrierung, BtnFertig});
    auto *layout = new QVBoxLayout(this);
    for (QWidget *p : {panDisplay1, panDisplay2, panDisplay3})
        layout->addWidget(p);
    setMinimumWidth(420);

    Timer1->setInterval(kStepPause);
    // Single-shot, so each click on the borderless settings button moves the mark once. A second
    // click before the timeout restarts the pause.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] {
        setDue(gbSchritt4, false);
        setDue(gbSchritt5, true);
    });
    connect(BtnDruckerEinstellungNormal, &QPushButton::clicked, this, [this] {
        setUpPrinter();
        setDue(gbSchritt1, false);
        setDue(gbSchritt2, true);
        // The normal print button stays disabled until the normal settings have been opened once.
        BtnDruckenNormal->setEnabled(true);
    });
    connect(BtnDruckenNormal, &QPushButton::clicked, this, [this] {
        printSheet(true);
        showPanel(panDisplay2);
        // Borderless printing stays off until the borderless settings step has been done.
        BtnDruckenRandlos->setEnabled(false);
        setDue(gbSchritt3, true);
    });
    connect(BtnDruckerEinstellungRandlos, &QPushButton::clicked, this, [this] {
        setUpPrinter();
        setDue(gbSchritt3, false);
        setDue(gbSchritt4, true);
        BtnDruckenRandlos->setEnabled(true);
        // After the pause the mark moves on from the reinsert step, which has no button of its
        // own, to the red-line print.
        Timer1->start();
    });
    connect(BtnDruckenRandlos, &QPushButton::clicked, this, [this] {
        printSheet(false);
        showPanel(panDisplay3);
        edKalibrierung->setFocus();
        // Fertig waits for a valid number typed into the field.
        BtnFertig->setEnabled(false);
    });
    connect(edKalibrierung, &QLineEdit::textChanged, this,
            [this](const QString &text) { BtnFertig->setEnabled(IsCalibrationNumber(text)); });
    connect(BtnFertig, &QPushButton::clicked, this, &QDialog::accept);

    // Start state: panel 1 shown, only step 1 marked, and both buttons that depend on earlier
    // steps disabled.
    showPanel(panDisplay1);
    BtnDruckenNormal->setEnabled(false);
    BtnFertig->setEnabled(false);
    setDue(gbSchritt1, true);
    InitLocalizerForm();
}

void TKalibrierung::RegisterStrings()
{
    RegisterString(QStringLiteral("Druckerjustage"));
    // Registered under a short key with its text. printSheet looks the key up, so the text on the
    // sheet follows the language.
    RegisterString(QStringLiteral("Hinweis1"), QStringLiteral("Bogen in dieser Druckrichtung erneut in den Drucker "
                                                              "einlegen und dann ein 2. Mal auf dieses Blatt drucken"));
    RegisterString(QStringLiteral("Hinweis2"), QStringLiteral("Wählen Sie die Zahl, deren vertikaler schwarzer Balken "
                                                              "am nächsten die rote Linie berührt"));
}

float TKalibrierung::Offset() const
{
    // Converts whatever is in the field. Fertig ensures a valid number only when the dialog was
    // accepted through it.
    return CalibrationOffset(edKalibrierung->text());
}

void TKalibrierung::showPanel(QWidget *panel)
{
    for (QWidget *p : {panDisplay1, panDisplay2, panDisplay3}) {
        p->setVisible(p == panel);
        // Hidden panels are also disabled, so their buttons cannot be triggered from the keyboard.
        p->setEnabled(p == panel);
    }
    // Fits the dialog to the one visible panel, since the panels differ in height.
    adjustSize();
}

void TKalibrierung::setDue(QGroupBox *step, bool due)
{
    QFont font = step->font();
    // Child widgets that set no font of their own inherit the box's font, so the step's texts turn
    // bold with it.
    font.setBold(due);
    step->setFont(font);
}

void TKalibrierung::setUpPrinter()
{
    TPrinterSupport &support = PrinterSupport();
    // One copy and the A4 code are set before the properties dialog opens. The result of exec is
    // ignored, so these two settings stay even when the properties dialog is cancelled.
    support.SetCopies(1);
    support.SetPaperByCode(kA4Code);
    TDruckerEigenschaftenDlg properties(this);
    properties.exec();
}

void TKalibrierung::printSheet(bool first)
{
    try {
        TPrinterSupport &support = PrinterSupport();
        // The application name is passed to RunJob as the job's name. The lambda draws the sheet
        // through a PDF writer on the job's device.
        support.RunJob(QApplication::applicationName(), [&](QIODevice &job) {
            const std::unique_ptr<QPdfWriter> sheet = support.PdfWriter(job);
            if (first)
                DrawFirstCalibrationSheet(*sheet, TranslateString(QStringLiteral("Druckerjustage")),
                                          TranslateString(QStringLiteral("Hinweis1")));
            else
                DrawSecondCalibrationSheet(*sheet, TranslateString(QStringLiteral("Hinweis2")));
            return true;
        });
    } catch (const EError &error) {
        // A failed job shows its message only. The click handlers go on to the next panel anyway.
        QMessageBox::critical(this, QApplication::applicationName(), error.message());
    }
}
