// The two lists of a multi-image selection (available images and chosen ones) with their
// four buttons, shared by the EDF, stitch, HDR and mosaic dialogs.
#pragma once

#include "image/PackedDib.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QListWidget;
class QPushButton;

// An open image offered for a combination.
struct PickImage {
    QString name;
    const PackedDib* image = nullptr;
    double pixelScale = 0.0;
};

class ImagePickLists : public QWidget {
public:
    struct Rules {
        bool dedupe = true;
        bool sameSize = false;
        // Shown (formatted with the image's name) when adding stops at another size.
        QString sizeMessageKey = QStringLiteral("ids_imagesizenotsame");
        // Control ids: available list, chosen list, add, add all, remove, clear.
        int ids[6] = {1441, 1440, 1437, 1445, 1438, 1439};
        QString availableLabel = QStringLiteral("Available");
        QString chosenLabel = QStringLiteral("Selected");
    };
    ImagePickLists(std::vector<PickImage> sources, Rules rules, QWidget* parent = nullptr);

    const std::vector<PickImage>& chosen() const { return m_chosen; }
    // Called after every change of the chosen list.
    void setOnChange(std::function<void()> changed) { m_changed = std::move(changed); }
    // For the dialogs' tests and the first selection of a page.
    QListWidget* availableList() const { return m_available; }
    QListWidget* chosenList() const { return m_chosenList; }
    void addSelected() { add(false); }
    void addAll() { add(true); }

private:
    void add(bool all);
    void removeSelected();
    void clear();
    void updateButtons();

    std::vector<PickImage> m_sources;
    std::vector<PickImage> m_chosen;
    Rules m_rules;
    QListWidget* m_available;
    QListWidget* m_chosenList;
    QPushButton* m_add;
    QPushButton* m_addAll;
    QPushButton* m_remove;
    QPushButton* m_clear;
    std::function<void()> m_changed;
};
