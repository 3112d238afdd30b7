#pragma once

class QWidget;

// A page's column of rows reads as one block: at most this wide, centred in a wider page. A narrower
// page gives it its whole width.
constexpr int kPageColumnMaxWidth = 640;

// A holder that keeps column centred and at most kPageColumnMaxWidth wide; it takes ownership of column.
QWidget* centredPageColumn(QWidget* column);
