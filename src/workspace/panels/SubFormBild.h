#pragma once

#include "workspace/panels/Subform.h"

#include <optional>

class QLabel;
class QMenu;
class QSlider;
class QToolButton;
class TFBElement;
class TFBPage;
class TFBPictureElement;
class TPictureCommands;

// The print-resolution traffic light, by the rating of the check before printing: red below 100
// dpi, yellow below 200, green from 200, all lamps off for an empty frame; nothing at all while no
// frame is shown.
class TResolutionLight : public QWidget
{
    Q_OBJECT

public:
    enum TLamp { Off, Red, Yellow, Green };
    // The lamp for an effective resolution; 0 means the frame holds no picture.
    static TLamp LampFor(int resolution);

    explicit TResolutionLight(QWidget *parent = nullptr);
    // Shows the lamp for the resolution; none hides the light.
    void SetResolution(std::optional<int> resolution);
    std::optional<TLamp> Lamp() const { return m_lamp; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<TLamp> m_lamp;
};

// The "Bild" panel of the focused picture frame: the zoom slider (100 to 400 per cent), the two
// quarter turns, the filter menu and the print resolution as a traffic light with its dpi. Every
// change records its undo item, marks the album modified and is announced through the
// multicaster; without a frame, or for a frame without a picture, its controls do nothing.
class TSFormBild : public TSubForm
{
    Q_OBJECT

public:
    explicit TSFormBild(QWidget *tabPage);

    // The frame shown, or none; the panel does not own it.
    void ShowElement(TFBPictureElement *frame);
    TFBPictureElement *Frame() const { return m_frame; }
    // Brings the controls up to date when the shown frame changed elsewhere.
    void ElementChanged(TFBPage *page, TFBElement *element);
    // The page view's picture commands that the filter menu offers; without them it stays disabled.
    void SetPictureCommands(TPictureCommands &commands);

    QSlider *ZoomSlider() const { return tbZoom; }
    QLabel *ResolutionLabel() const { return lblAufloesung; }
    TResolutionLight *ResolutionLight() const { return m_light; }
    QToolButton *RotateLeftButton() const { return btnLinksDrehen; }
    QToolButton *RotateRightButton() const { return btnRechtsDrehen; }
    QToolButton *FilterButton() const { return btnFilter; }
    QMenu *FilterMenu() const { return m_filterMenu; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void RegisterStrings() override;
    void AfterTranslate() override;

private:
    QToolButton *addButton(const char *name, const QString &caption, const QString &icon);
    void createFilterMenu();
    void refresh();
    void showResolution();
    void showZoom();
    void sliderPressed();
    void sliderReleased();
    void zoomChanged(int position);
    void rotate(int direction);
    void showFilterMenu();
    void changed();

    TFBPictureElement *m_frame = nullptr;
    QLabel *imgZoom, *lblZoom, *lblAufloesung;
    QSlider *tbZoom;
    TResolutionLight *m_light;
    QToolButton *btnLinksDrehen, *btnRechtsDrehen, *btnFilter;
    QMenu *m_filterMenu;
    TPictureCommands *m_commands = nullptr;
    // The slider position at the last press, while the mouse holds the slider.
    std::optional<int> m_pressPosition;
};
