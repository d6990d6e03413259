#pragma once

#include "CoreMinimal.h"
#include "Misc/Attribute.h"
#include "Templates/SharedPointer.h"

enum class EVisibility : uint8
{
	Visible,
	Collapsed,
	Hidden,
	HitTestInvisible,
	SelfHitTestInvisible,
};

/**
 * A node of the retained widget tree. Attributes are read when asked, so enabled state, visibility
 * and texts follow whatever they are bound to. Game thread.
 */
class SLATECORE_API SWidget : public TSharedFromThis<SWidget>
{
public:
	virtual ~SWidget();

	/** The widget's class name as written in SNew ("STextBlock"). */
	const FName& GetType() const { return TypeName; }
	const FName& GetTag() const { return Tag; }
	bool IsEnabled() const { return EnabledState.Get(true); }
	EVisibility GetVisibility() const { return Visibility.Get(EVisibility::Visible); }
	FText GetToolTipText() const { return ToolTipText.Get(FText::GetEmpty()); }
	/** What a person reads on the widget itself (a label or text); empty when it shows none. */
	virtual FString GetReadableText() const { return FString(); }
	/** The value the widget holds (a check state, a number, typed text); empty for widgets without one. */
	virtual FString GetReadableValue() const { return FString(); }
	/** The widgets directly inside this one, in layout order. */
	virtual TArray<TSharedRef<SWidget>> GetChildWidgets() const { return {}; }

	/** Set once by the declarative syntax as the widget is made. */
	void AssignDeclarationState(const FName& InTypeName, const TAttribute<bool>& InEnabled, const TAttribute<EVisibility>& InVisibility,
		const TAttribute<FText>& InToolTipText, const FName& InTag);

protected:
	SWidget() = default;

private:
	FName TypeName;
	FName Tag;
	TAttribute<bool> EnabledState;
	TAttribute<EVisibility> Visibility;
	TAttribute<FText> ToolTipText;
};

/** The widget that stands for "no widget": an empty leaf. */
class SLATECORE_API SNullWidget
{
public:
	static TSharedRef<SWidget> NullWidget;
};
