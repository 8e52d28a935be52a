// The channels of a log beside its chart: a check box shows or hides a
// channel, the strip column says where it is drawn, and the selected
// channels can be combined into one strip or separated again (buttons,
// context menu).
#pragma once

#include <QWidget>

#include <vector>

#include "views/StripLayout.h"

class ISampleSource;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CChannelList : public QWidget {
    Q_OBJECT
public:
    // layout is the viewer's; the list changes it and says so.
    CChannelList(CStripLayout& layout, QWidget* pParent = nullptr);

    // Fills the list from the source and the layout.
    void SetSource(const ISampleSource* pSource);
    void CombineSelected();
    void SeparateSelected();

    QTreeWidget* Tree() const { return m_pTree; }
    // Why the last Combine did nothing; empty after one that did.
    QString Refusal() const;

    // A strip has a value axis on each side, so it shows two units at most.
    static constexpr int MAX_UNITS_PER_STRIP = 2;

signals:
    void LayoutChanged();

private:
    std::vector<std::size_t> SelectedChannels() const;
    void UpdateStripColumn();
    void OnItemChanged(QTreeWidgetItem* pItem, int column);
    void OnContextMenu(const QPoint& pos);

    CStripLayout& m_layout;
    std::vector<QString> m_units;  // per channel
    QTreeWidget* m_pTree = nullptr;
    QPushButton* m_pCombine = nullptr;
    QPushButton* m_pSeparate = nullptr;
    QLabel* m_pRefusal = nullptr;
    bool m_filling = false;
};
