#pragma once

#include "workspace/common/LocalizerForm.h"

#include <memory>
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class TFBDocument;
class TWizzardStep;

// The new-document wizard: walks down from the format to the basic layout, shows a picture of
// each choice and on the last step builds the chosen document type into the given document.
// Cancel and "Projekt öffnen..." leave the document untouched.
class TDateiNeuDlg : public QDialog, public TLocalizerForm
{
    Q_OBJECT

public:
    static constexpr int kBuilt = 1;
    static constexpr int kCancelled = 2;
    static constexpr int kOpenInstead = 100;

    explicit TDateiNeuDlg(QWidget *parent = nullptr);
    ~TDateiNeuDlg() override;

    // kBuilt when the document was built, kOpenInstead when the user asked to open an album,
    // kCancelled otherwise.
    int Execute(TFBDocument &document);

    void reject() override;

protected:
    void RegisterStrings() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showChildren(TWizzardStep *step);
    void preview(TWizzardStep *step);
    void goNext();
    void goBack();

    QWidget *panCaption;
    QLabel *lblCaption;
    QListWidget *lbSteps;
    QLabel *imgWizzard;
    QPushButton *BtnDateiOeffnen, *BtnZurueck, *BtnWeiter, *BtnAbbrechen;
    std::unique_ptr<TWizzardStep> m_root;
    TWizzardStep *m_current = nullptr;
    TWizzardStep *m_selected = nullptr;
    TFBDocument *m_document = nullptr;
};
