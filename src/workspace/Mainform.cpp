/*
 * Main window setup: starts with a placeholder album name and a minimum size, and sets the title
 * from that name.
 */
#include "workspace/Mainform.h"

TMaster::TMaster(QWidget *parent) : QMainWindow(parent), m_documentName(QStringLiteral("Unbenannt"))
{
    setMinimumSize(700, 500);
    UpdateCaption();
}

void TMaster::UpdateCaption()
{
    setWindowTitle(QStringLiteral("Brevoni DazivEvud - %1").arg(m_documentName));
}
