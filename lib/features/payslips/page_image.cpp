/*
 * Keeps a QImage and turns it into a scene graph image node. setImage and a change of size call
 * update(); the scene graph then calls updatePaintNode, which makes a new texture if imageDirty_
 * is set and works out the rectangle again.
 */
#include "features/payslips/page_image.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

namespace dx::payslips {

PageImage::PageImage(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void PageImage::setImage(const QImage& image) {
    image_ = image;
    imageDirty_ = true;
    emit imageChanged();
    update();
}

void PageImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode* PageImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    if (image_.isNull() || width() <= 0 || height() <= 0) {
        // Deleting the node also frees the texture it owns, so the next node has to get a new one.
        delete node;
        imageDirty_ = true;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // Without ownership, setting a new picture's texture would leak the former one.
        node->setOwnsTexture(true);
        imageDirty_ = true;
    }
    if (imageDirty_) {
        // Mipmaps keep a page shown smaller than its picture smooth.
        node->setTexture(window()->createTextureFromImage(image_, QQuickWindow::TextureHasMipmaps));
        imageDirty_ = false;
    }
    node->setFiltering(QSGTexture::Linear);
    node->setMipmapFiltering(QSGTexture::Linear);
    // A 1000 by 2000 picture in a 500 by 500 item is shown 250 by 500, 125 from the left.
    const QSizeF shown = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatio);
    node->setRect(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown));
    return node;
}

} // namespace dx::payslips
