#pragma once

#include <QMainWindow>

// The program's one main window. It owns the album being edited and hosts the views on it.
class TMaster : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMaster(QWidget *parent = nullptr);

    // Sets the title bar to the program name and the album's name.
    void UpdateCaption();

private:
    QString m_documentName;
};
