#pragma once

#include "workspace/common/LocalizerForm.h"

#include "workspace/dialogs/WizzardPicture.h"

#include <map>
#include <memory>
#include <QDialog>
#include <QStringList>
#include <tuple>

class QLabel;
class QListWidget;
class QPushButton;
class TFBDocument;
class TWizzardStep;

// The new-document wizard: walks down from the format to its layouts or variants (for a calendar
// on to the year and the first month), shows a picture of what each choice makes and on the last
// step builds the chosen document type into the given document. Return on every step takes the
// preselected choice. Cancel, "Projekt öffnen..." and the recently opened albums listed beside it
// leave the document untouched.
class TDateiNeuDlg : public QDialog, public TLocalizerForm
{
    Q_OBJECT

public:
    static constexpr int kBuilt = 1;
    static constexpr int kCancelled = 2;
    static constexpr int kOpenInstead = 100;
    static constexpr int kOpenRecent = 101;

    // recentAlbums: the paths of the albums opened last, newest first.
    explicit TDateiNeuDlg(QWidget *parent = nullptr, const QStringList &recentAlbums = {});
    ~TDateiNeuDlg() override;

    // kBuilt when the document was built, kOpenInstead when the user asked to open an album,
    // kOpenRecent when they chose a recent album (ChosenAlbum), kCancelled otherwise.
    int Execute(TFBDocument &document);
    QString ChosenAlbum() const { return m_chosenAlbum; }

    void reject() override;

protected:
    void RegisterStrings() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showChildren(TWizzardStep *step);
    void preview(TWizzardStep *step);
    void goNext();
    void goBack();
    void addRecentAlbums(const QStringList &albums);
    const TWizzardPreview &previewOf(const TWizzardStep &step);

    QWidget *panCaption;
    QLabel *lblCaption;
    QListWidget *lbSteps;
    QLabel *imgWizzard;
    QLabel *lblBildText;
    QPushButton *BtnDateiOeffnen, *BtnZuletztGeoeffnet, *BtnZurueck, *BtnWeiter, *BtnAbbrechen;
    std::unique_ptr<TWizzardStep> m_root;
    // The previews made so far, by document type, year and first month.
    std::map<std::tuple<int, int, int>, TWizzardPreview> m_previews;
    QString m_chosenAlbum;
    TWizzardStep *m_current = nullptr;
    TWizzardStep *m_selected = nullptr;
    TFBDocument *m_document = nullptr;
};
