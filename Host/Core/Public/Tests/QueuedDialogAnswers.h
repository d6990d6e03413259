#pragma once

#include "Containers/Array.h"
#include "Misc/Optional.h"
#include "Templates/Function.h"

#include <deque>

/**
 * The answers a test or the editor script queued for one kind of system dialog, every dialog of that
 * kind as it opened, and who watches them open. Game thread. Nothing under Source/ includes this.
 */
template <typename AnswerType, typename RecordType>
struct TQueuedDialogAnswers
{
	/** Shows Dialog to the observer, as it opens. */
	void Opened(const RecordType& Dialog) const
	{
		if (Observer)
		{
			Observer(Dialog);
		}
	}

	/** The oldest queued answer, taken off the queue; unset when none is queued. */
	TOptional<AnswerType> TakeAnswer()
	{
		if (Answers.empty())
		{
			return {};
		}
		TOptional<AnswerType> Answer(MoveTemp(Answers.front()));
		Answers.pop_front();
		return Answer;
	}

	void Queue(AnswerType Answer) { Answers.push_back(MoveTemp(Answer)); }
	int32 NumQueued() const { return static_cast<int32>(Answers.size()); }

	void Reset()
	{
		Answers.clear();
		Recorded.Empty();
		Observer.Reset();
	}

	std::deque<AnswerType> Answers;
	TArray<RecordType> Recorded;
	TFunction<void(const RecordType&)> Observer;
};
