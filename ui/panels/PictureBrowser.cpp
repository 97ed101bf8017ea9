/*
 * Builds the browser's page label and keeps the browsed pictures grouped by download, in the order
 * the downloads were processed.
 */
#include "ui/panels/PictureBrowser.h"

#include <algorithm>

namespace tarvik {

QString PicturesShownText(int first, int shown, int total) {
    if (total <= 0 || shown <= 0) return QStringLiteral("no pictures");
    if (shown == 1) return QStringLiteral("picture %1 of %2").arg(first).arg(total);
    return QStringLiteral("pictures %1-%2 of %3").arg(first).arg(first + shown - 1).arg(total);
}

// Removes every old picture of the download and inserts the new ones where its first old one
// stood; a download not yet held goes at the end. With pictures A, A, B, Put(A, three pictures)
// gives A, A, A, B and returns 0.
int PictureCollection::Put(const QString& download, std::vector<BrowsedPicture> pictures) {
    const auto same = [&](const BrowsedPicture& p) { return p.download == download; };
    const auto old = std::find_if(pictures_.begin(), pictures_.end(), same);
    const auto at = old - pictures_.begin();
    pictures_.erase(std::remove_if(pictures_.begin(), pictures_.end(), same), pictures_.end());
    pictures_.insert(pictures_.begin() + at, std::make_move_iterator(pictures.begin()), std::make_move_iterator(pictures.end()));
    return static_cast<int>(at);
}

}  // namespace tarvik
