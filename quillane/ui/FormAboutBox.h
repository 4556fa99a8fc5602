#pragma once
// TFormAboutBox: the program's name, version, copyright and comments.

#include <QDialog>

class QLabel;

class TFormAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TFormAboutBox(QWidget *Owner);

    QLabel *ProductName;
    QLabel *Version;
    QLabel *Copyright;
    QLabel *Comments;
};
