#pragma once

#include "Delegates/Delegate.h"
#include "Misc/Optional.h"
#include "Types/SlateEnums.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

#include <algorithm>
#include <type_traits>

/** A number field; values set through it are clamped to its limits. */
template <typename NumericType>
class SSpinBox : public SLeafWidget
{
public:
	DECLARE_DELEGATE_OneParam(FOnValueChanged, NumericType);
	DECLARE_DELEGATE_TwoParams(FOnValueCommitted, NumericType, ETextCommit::Type);

	SLATE_BEGIN_ARGS(SSpinBox) {}
	SLATE_ATTRIBUTE(NumericType, Value);
	SLATE_ATTRIBUTE(TOptional<NumericType>, MinValue);
	SLATE_ATTRIBUTE(TOptional<NumericType>, MaxValue);
	SLATE_EVENT(FOnValueChanged, OnValueChanged);
	SLATE_EVENT(FOnValueCommitted, OnValueCommitted);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs)
	{
		ValueAttribute = InArgs._Value;
		MinValue = InArgs._MinValue;
		MaxValue = InArgs._MaxValue;
		OnValueChanged = InArgs._OnValueChanged;
		OnValueCommitted = InArgs._OnValueCommitted;
	}

	NumericType GetValue() const { return ValueAttribute.Get(NumericType()); }
	/** Enters NewValue as a person would: only while enabled, clamped to the limits, then committed. Returns the value committed. */
	TOptional<NumericType> SetValueAndCommit(NumericType NewValue)
	{
		if (!IsEnabled())
		{
			return {};
		}
		const TOptional<NumericType> Min = MinValue.Get(TOptional<NumericType>());
		const TOptional<NumericType> Max = MaxValue.Get(TOptional<NumericType>());
		NumericType Clamped = NewValue;
		Clamped = Min.IsSet() ? std::max(Clamped, Min.GetValue()) : Clamped;
		Clamped = Max.IsSet() ? std::min(Clamped, Max.GetValue()) : Clamped;
		if (!ValueAttribute.IsBound())
		{
			ValueAttribute.Set(Clamped);
		}
		OnValueChanged.ExecuteIfBound(Clamped);
		OnValueCommitted.ExecuteIfBound(Clamped, ETextCommit::OnEnter);
		return Clamped;
	}

	//~ Begin SWidget Interface
	virtual FString GetReadableValue() const override
	{
		if constexpr (std::is_floating_point_v<NumericType>)
		{
			return FString::SanitizeFloat(static_cast<double>(GetValue()));
		}
		else
		{
			return FString::Printf(TEXT("%lld"), static_cast<long long>(GetValue()));
		}
	}
	//~ End SWidget Interface

private:
	TAttribute<NumericType> ValueAttribute;
	TAttribute<TOptional<NumericType>> MinValue;
	TAttribute<TOptional<NumericType>> MaxValue;
	FOnValueChanged OnValueChanged;
	FOnValueCommitted OnValueCommitted;
};
