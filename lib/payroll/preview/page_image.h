#pragma once
// A picture drawn to fit its item, keeping its proportions, centred. The
// preview shows its page pictures with it. UI thread (painted on the scene
// graph's thread from a copy).
#include <QImage>
#include <QQuickPaintedItem>

namespace dx::payroll {

class PageImage : public QQuickPaintedItem {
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

    void paint(QPainter* painter) override;

signals:
    void imageChanged();

private:
    QImage image_;
};

} // namespace dx::payroll
