#include "quillane/ui/FormAboutBox.h"

#include "quillane/ui/Application.h"
#include "shared/AppInfo.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TFormAboutBox::TFormAboutBox(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("FormAboutBox"));
    setWindowTitle(QStringLiteral("バージョン情報"));

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setFixedSize(64, 64);
    icon->setPixmap(QuillaneApp::ProgramIcon().pixmap(64, 64));
    ProductName = new QLabel(this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    Version = new QLabel(this);
    Version->setObjectName(QStringLiteral("Version"));
    Copyright = new QLabel(this);
    Copyright->setObjectName(QStringLiteral("Copyright"));
    Comments = new QLabel(this);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setWordWrap(true);
    Comments->setMinimumWidth(250);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *grid = new QGridLayout(this);
    // The icon spans rows 0 to 2 of column 0, so the three short labels stack beside it, while the
    // comments and the button each span both columns below.
    grid->addWidget(icon, 0, 0, 3, 1);
    grid->addWidget(ProductName, 0, 1);
    grid->addWidget(Version, 1, 1);
    grid->addWidget(Copyright, 2, 1);
    grid->addWidget(Comments, 3, 0, 1, 2);
    grid->addWidget(ok, 4, 0, 1, 2, Qt::AlignHCenter);

    ProductName->setText(QuillaneApp::Title());
    // The version text is the file version from the version info, after a fixed prefix.
    Version->setText(QStringLiteral("バージョン ") + TAppInfo::GetVersionInfo(TAppInfo::vrFileVersion));
    Copyright->setText(QStringLiteral("(C) ") + QuillaneApp::LegalCopyright());
    Comments->setText(QuillaneApp::Comments());
    // At least the designed size, larger when the texts need it; not resizable.
    setFixedSize(sizeHint().expandedTo(QSize(273, 195)));
}
