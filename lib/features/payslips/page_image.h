#pragma once
// A picture drawn to fit its item, keeping its proportions, centred. The
// preview shows its page pictures with it. The picture goes to the scene
// graph as a texture once, and is scaled there, so zooming a page costs no
// repainting. UI thread.
#include <QImage>
#include <QQuickItem>

namespace dx::payslips {

class PageImage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    // The picture's own size (0 by 0 without one).
    Q_PROPERTY(QSize sourceSize READ sourceSize NOTIFY imageChanged)
public:
    explicit PageImage(QQuickItem* parent = nullptr);

    QImage image() const { return image_; }
    void setImage(const QImage& image);
    QSize sourceSize() const { return image_.size(); }

signals:
    void imageChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QImage image_;
    bool imageDirty_ = false;
};

} // namespace dx::payslips
