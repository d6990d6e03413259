/*
 * Defines the shared null-widget placeholder and the step that copies common declaration arguments
 * into a widget.
 */
#include "Widgets/SWidget.h"

#include "Widgets/SCompoundWidget.h"

namespace
{
	class SNullLeaf final : public SLeafWidget
	{
	public:
		// Not made through SNew, so it names itself here; its attributes stay empty.
		SNullLeaf() { AssignDeclarationState(TEXT("SNullWidget"), TAttribute<bool>(), TAttribute<EVisibility>(), TAttribute<FText>(), NAME_None); }
	};
} // namespace

TSharedRef<SWidget> SNullWidget::NullWidget = MakeShared<SNullLeaf>();

SWidget::~SWidget() = default;

void SWidget::AssignDeclarationState(const FName& InTypeName, const TAttribute<bool>& InEnabled, const TAttribute<EVisibility>& InVisibility,
	const TAttribute<FText>& InToolTipText, const FName& InTag)
{
	TypeName = InTypeName;
	EnabledState = InEnabled;
	Visibility = InVisibility;
	ToolTipText = InToolTipText;
	Tag = InTag;
}
