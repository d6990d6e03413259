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
	SLATE_ATTRIBUTE(TOptional<NumericType>, MinSliderValue);
	SLATE_ATTRIBUTE(TOptional<NumericType>, MaxSliderValue);
	/** The step the value moves by when dragged; zero for any value. */
	SLATE_ATTRIBUTE(NumericType, Delta);
	SLATE_EVENT(FOnValueChanged, OnValueChanged);
	SLATE_EVENT(FOnValueCommitted, OnValueCommitted);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs)
	{
		ValueAttribute = InArgs._Value;
		MinValue = InArgs._MinValue;
		MaxValue = InArgs._MaxValue;
		MinSliderValue = InArgs._MinSliderValue;
		MaxSliderValue = InArgs._MaxSliderValue;
		Delta = InArgs._Delta;
		OnValueChanged = InArgs._OnValueChanged;
		OnValueCommitted = InArgs._OnValueCommitted;
	}

	NumericType GetValue() const { return ValueAttribute.Get(NumericType()); }
	/** The limits a typed value is clamped to; unset for no limit. */
	TOptional<NumericType> GetMinValue() const { return MinValue.Get(TOptional<NumericType>()); }
	TOptional<NumericType> GetMaxValue() const { return MaxValue.Get(TOptional<NumericType>()); }
	/** The range the slider drags over; unset where it follows the value's limit. */
	TOptional<NumericType> GetMinSliderValue() const { return MinSliderValue.Get(TOptional<NumericType>()); }
	TOptional<NumericType> GetMaxSliderValue() const { return MaxSliderValue.Get(TOptional<NumericType>()); }
	NumericType GetDelta() const { return Delta.Get(NumericType()); }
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
	TAttribute<TOptional<NumericType>> MinSliderValue;
	TAttribute<TOptional<NumericType>> MaxSliderValue;
	TAttribute<NumericType> Delta;
	FOnValueChanged OnValueChanged;
	FOnValueCommitted OnValueCommitted;
};
