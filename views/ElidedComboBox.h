// A drop-down list whose box shows the chosen entry elided in the middle
// when it is longer than the box ("COM200 Pseudo-ter…/dev/pts/5"), whole in
// its tooltip; the open list shows every entry whole.
#pragma once

#include <QComboBox>

class CElidedComboBox : public QComboBox {
public:
    explicit CElidedComboBox(QWidget* pParent = nullptr);

    // The chosen entry as the box draws it at its present width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect TextRect() const;
    void UpdateTip();
};
