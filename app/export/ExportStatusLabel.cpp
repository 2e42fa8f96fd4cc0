/*
 * Puts the new text in the tooltip, then tells the owner.
 */
#include "app/export/ExportStatusLabel.h"

void ExportStatusLabel::textWasChanged()
{
    setTooltip (getText());
    if (onTextChanged)
        onTextChanged();
}
