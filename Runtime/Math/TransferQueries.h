#pragma once
// Questions record transfer functions ask of the transfer kind running them. A kind that reads
// values into the object answers IsReading() with true; kinds without the query never read.

template<class TransferFunction>
inline bool TransferIsReading(const TransferFunction& transfer)
{
    if constexpr (requires { transfer.IsReading(); })
        return transfer.IsReading();
    else
        return false;
}
