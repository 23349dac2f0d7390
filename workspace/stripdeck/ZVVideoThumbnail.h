#ifndef ZVVIDEOTHUMBNAIL_H
#define ZVVIDEOTHUMBNAIL_H

#include "stripdeck_export.h"

#include <QWidget>

// An empty widget class kept for the library's interface; nothing uses it.
class STRIPDECK_EXPORT ZVVideoThumbnail : public QWidget
{
    Q_OBJECT

public:
    // Creates the empty widget.
    explicit ZVVideoThumbnail(QWidget* parent = nullptr);
};

#endif // ZVVIDEOTHUMBNAIL_H
