#pragma once

#include <QWidget>

// The admin screen. For now an empty frame with the "Admin Panel" app bar whose logout button goes
// back to the home screen; the admin area replaces this.
class AdminPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdminPage)

public:
    explicit AdminPage(QWidget* parent = nullptr);
};
