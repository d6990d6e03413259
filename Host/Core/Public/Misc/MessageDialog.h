#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/GenericPlatformMisc.h"
#include "Internationalization/Text.h"

/** What a message box is about; it picks the icon. */
enum class EAppMsgCategory : uint8
{
	Warning,
	Error,
	Success,
	Info,
};

/**
 * Message boxes. One blocks its caller until answered; with no person there (unattended, or an
 * unattended script) it shows nothing and returns the default answer of its buttons. Game thread.
 */
struct CORE_API FMessageDialog
{
	/** Shows Message with MessageType's buttons; the default answer is the cautious one (Ok, No or Cancel). */
	static EAppReturnType::Type Open(EAppMsgType::Type MessageType, const FText& Message);
	static EAppReturnType::Type Open(EAppMsgType::Type MessageType, const FText& Message, const FText& Title);
	static EAppReturnType::Type Open(EAppMsgCategory MessageCategory, EAppMsgType::Type MessageType, const FText& Message,
		const FText& Title = FText::GetEmpty());
	/** As Open, with the answer given when no person can answer. */
	static EAppReturnType::Type Open(EAppMsgType::Type MessageType, EAppReturnType::Type DefaultValue, const FText& Message,
		const FText& Title = FText::GetEmpty());
	static EAppReturnType::Type Open(EAppMsgCategory MessageCategory, EAppMsgType::Type MessageType, EAppReturnType::Type DefaultValue,
		const FText& Message, const FText& Title = FText::GetEmpty());

	/** Shows Message with an Ok button. */
	static void Debugf(const FText& Message, const FText& Title = FText::GetEmpty());
};
