#pragma once

#include "workspace/common/LocalizerForm.h"

#include <QDialog>

class QLabel;

// "Infos": the product name and version, the program's file version, the maker's web site and
// the copyright notice.
class TAboutDlg : public QDialog, public TLocalizerForm
{
    Q_OBJECT

public:
    explicit TAboutDlg(QWidget *parent = nullptr);

protected:
    void RegisterStrings() override;
    void AfterTranslate() override;

private:
    void openWebSite();

    QLabel *lblProdukt;
    QLabel *lblVersion;
    QLabel *lblWebSite;
    QLabel *lblHinweis;
};
