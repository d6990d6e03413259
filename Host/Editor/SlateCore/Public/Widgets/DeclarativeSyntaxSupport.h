/*
 * Provides the macros behind declarative widget creation. SLATE_BEGIN_ARGS opens a widget's
 * FArguments, which inherits the common enabled, visibility, tooltip and tag setters. Each
 * argument macro adds a chainable setter and an underscore-prefixed field. SNew makes the widget,
 * the caller chains setters and content onto a fresh FArguments, and operator<<= then copies the
 * common state and runs Construct.
 */
#pragma once

#include "CoreMinimal.h"
#include "Misc/Attribute.h"
#include "Widgets/SWidget.h"

/** Arguments every widget takes, whatever its own. */
template <typename WidgetType>
struct TSlateBaseNamedArgs
{
	auto& IsEnabled(const TAttribute<bool>& InValue)
	{
		_IsEnabled = InValue;
		return Me();
	}
	/** Bound to a method of a shared object; the binding lapses with the object. */
	template <typename UserClass, typename MethodType>
	auto& IsEnabled(UserClass* InUserObject, MethodType InMethod)
	{
		_IsEnabled = TAttribute<bool>::Create(TAttribute<bool>::FGetter::CreateSP(InUserObject, InMethod));
		return Me();
	}
	template <typename FunctorType>
	auto& IsEnabled_Lambda(FunctorType&& Functor)
	{
		_IsEnabled = TAttribute<bool>::CreateLambda(Forward<FunctorType>(Functor));
		return Me();
	}
	auto& Visibility(const TAttribute<EVisibility>& InValue)
	{
		_Visibility = InValue;
		return Me();
	}
	template <typename UserClass, typename MethodType>
	auto& Visibility(UserClass* InUserObject, MethodType InMethod)
	{
		_Visibility = TAttribute<EVisibility>::Create(TAttribute<EVisibility>::FGetter::CreateSP(InUserObject, InMethod));
		return Me();
	}
	template <typename FunctorType>
	auto& Visibility_Lambda(FunctorType&& Functor)
	{
		_Visibility = TAttribute<EVisibility>::CreateLambda(Forward<FunctorType>(Functor));
		return Me();
	}
	auto& ToolTipText(const TAttribute<FText>& InValue)
	{
		_ToolTipText = InValue;
		return Me();
	}
	auto& Tag(const FName& InValue)
	{
		_Tag = InValue;
		return Me();
	}

	TAttribute<bool> _IsEnabled;
	TAttribute<EVisibility> _Visibility;
	TAttribute<FText> _ToolTipText;
	FName _Tag;

private:
	/* Valid because SLATE_BEGIN_ARGS makes each FArguments derive from this base with its own
	   widget type; returning that type lets one chain mix these setters with the widget's own. */
	auto& Me() { return static_cast<typename WidgetType::FArguments&>(*this); }
};

/** The content of a slot: one widget, the null widget until content is given. */
struct FAlwaysValidWidget
{
	/* Starting as the null widget means a slot left empty still holds a valid reference. */
	TSharedRef<SWidget> Widget = SNullWidget::NullWidget;
};

/* Ends at the constructor's name on purpose: the widget writes its initializer list and body right
   after the macro, as SBox does for its defaults. */
#define SLATE_BEGIN_ARGS(WidgetType) \
public: \
	struct FArguments : public TSlateBaseNamedArgs<WidgetType> \
	{ \
		using WidgetArgsType = FArguments; \
		FArguments()

#define SLATE_END_ARGS() \
	} \
	;

/* SLATE_ARGUMENT(float, Thickness) gives a setter Thickness(3.0f) that stores into _Thickness and
   returns the arguments for chaining. */
#define SLATE_ARGUMENT(ArgType, ArgName) \
	WidgetArgsType& ArgName(ArgType InArg) \
	{ \
		_##ArgName = InArg; \
		return *this; \
	} \
	ArgType _##ArgName

/** Children added with "+ Slot()": each slot is appended to _SlotName in order. */
#define SLATE_SLOT_ARGUMENT(SlotType, SlotName) \
	WidgetArgsType& operator+(const SlotType& InSlot) \
	{ \
		_##SlotName.Add(InSlot); \
		return *this; \
	} \
	TArray<SlotType> _##SlotName

/* Three ways to fill one attribute: a fixed value or existing attribute, a lambda evaluated on
   each read, or a method of a shared object. */
#define SLATE_ATTRIBUTE(AttrType, AttrName) \
	WidgetArgsType& AttrName(const TAttribute<AttrType>& InAttribute) \
	{ \
		_##AttrName = InAttribute; \
		return *this; \
	} \
	template <typename FunctorType> \
	WidgetArgsType& AttrName##_Lambda(FunctorType&& Functor) \
	{ \
		_##AttrName = TAttribute<AttrType>::CreateLambda(Forward<FunctorType>(Functor)); \
		return *this; \
	} \
	template <typename UserClass, typename MethodType> \
	WidgetArgsType& AttrName(UserClass* InUserObject, MethodType InMethod) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateSP(InUserObject, InMethod)); \
		return *this; \
	} \
	TAttribute<AttrType> _##AttrName

/* Same three forms as attributes, but the result is a delegate the widget calls back. */
#define SLATE_EVENT(DelegateName, EventName) \
	WidgetArgsType& EventName(const DelegateName& InDelegate) \
	{ \
		_##EventName = InDelegate; \
		return *this; \
	} \
	template <typename FunctorType> \
	WidgetArgsType& EventName##_Lambda(FunctorType&& Functor) \
	{ \
		_##EventName = DelegateName::CreateLambda(Forward<FunctorType>(Functor)); \
		return *this; \
	} \
	template <typename UserClass, typename MethodType> \
	WidgetArgsType& EventName(UserClass* InUserObject, MethodType InMethod) \
	{ \
		_##EventName = DelegateName::CreateSP(InUserObject, InMethod); \
		return *this; \
	} \
	DelegateName _##EventName

/* Only declared: SLATE_STYLE_ARGUMENT takes the style by reference or pointer without using it and
   keeps just the name. */
class ISlateStyle;

/** A style looked up by name in a style set; the name is what the widget keeps. */
#define SLATE_STYLE_ARGUMENT(ArgType, ArgName) \
	WidgetArgsType& ArgName(const ISlateStyle&, const FName& StyleName) \
	{ \
		_##ArgName = StyleName; \
		return *this; \
	} \
	WidgetArgsType& ArgName(const ISlateStyle*, const FName& StyleName) \
	{ \
		_##ArgName = StyleName; \
		return *this; \
	} \
	FName _##ArgName

/* operator[] lets content follow the declaration, as in SNew(SBorder)[Child]; a later call
   replaces an earlier child. */
#define SLATE_DEFAULT_SLOT(DeclarationType, SlotName) \
	DeclarationType& SlotName(const TSharedRef<SWidget>& InChild) \
	{ \
		_##SlotName.Widget = InChild; \
		return *this; \
	} \
	DeclarationType& operator[](const TSharedRef<SWidget>& InChild) \
	{ \
		return SlotName(InChild); \
	} \
	FAlwaysValidWidget _##SlotName

/** Makes a widget, runs its Construct with the arguments, and hands it back (SNew, SAssignNew). */
template <typename WidgetType>
class TSlateDecl
{
public:
	explicit TSlateDecl(const TCHAR* InTypeName)
		: Widget(MakeShared<WidgetType>()), TypeName(InTypeName)
	{
	}

	/* OutWidget receives the widget before Construct runs, so it refers to an unconstructed widget
	   until operator<<= finishes. */
	template <typename ExposeType>
	TSlateDecl&& Expose(ExposeType& OutWidget) &&
	{
		OutWidget = Widget;
		return MoveTemp(*this);
	}

	/* Declaration state goes in first so Construct can already read it; callable only on the
	   temporary that SNew makes. */
	TSharedRef<WidgetType> operator<<=(const typename WidgetType::FArguments& InArgs) &&
	{
		Widget->AssignDeclarationState(TypeName, InArgs._IsEnabled, InArgs._Visibility, InArgs._ToolTipText, InArgs._Tag);
		Widget->Construct(InArgs);
		return Widget;
	}

private:
	TSharedRef<WidgetType> Widget;
	FName TypeName;
};

/* Postfix calls bind tighter than <<=, so in SNew(SBox).Padding(2)[Child] the setter and content
   apply to the new FArguments before <<= constructs the widget; #WidgetType supplies the type name
   "SBox". */
#define SNew(WidgetType) TSlateDecl<WidgetType>(TEXT(#WidgetType)) <<= typename WidgetType::FArguments()
#define SAssignNew(ExposeAs, WidgetType) TSlateDecl<WidgetType>(TEXT(#WidgetType)).Expose(ExposeAs) <<= typename WidgetType::FArguments()
