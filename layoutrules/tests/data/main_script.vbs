' **** HANGING PROTOCOLS MAIN SCRIPT **** 

' DICOM Tags defines (can be used to specify the data selection criteria)
Modality		= "Modality"
View_Position		= "View Position"
Body_Part_Examined		= "Body Part Examined"
Coil__Head_		= "Coil ""Head"""

Sub Rule_Evaluate(data_selection, hanging_protocols)
	index = 0

	If CheckSelectionCriteria_CT_Chest(data_selection) Then
		hanging_protocols(index) = "CT Chest"
		index = index + 1
	End If

	If CheckSelectionCriteria_CR_two_views(data_selection) Then
		hanging_protocols(index) = "CR two views"
		index = index + 1
	End If

	If CheckSelectionCriteria_Any(data_selection) Then
		hanging_protocols(index) = "Any"
		index = index + 1
	End If

End Sub
' **** THE END **** 

' With help of this VB-script function you can define the selection criteria for this hanging protocol.
' The selection criteria should specify whether or not this hanging protocol is a valid one.
Function CheckSelectionCriteria_CT_Chest(data_selection)
	CheckSelectionCriteria_CT_Chest = false
	For study = LBound(data_selection, 1) To UBound(data_selection, 1)
		For series = LBound(data_selection, 2) To UBound(data_selection, 2)
			For tag = LBound(data_selection, 3) To UBound(data_selection, 3)
				If data_selection(study, series, tag, 0) = "" Then
					Exit For
				End If
				If data_selection(study, series, tag, 0) = Body_Part_Examined And data_selection(study, series, tag, 1) = "CHEST" Then
					CheckSelectionCriteria_CT_Chest = true
				End If
			Next
		Next
	Next

End Function
' With help of this VB-script function you can define the selection criteria for this hanging protocol.
' The selection criteria should specify whether or not this hanging protocol is a valid one.
Function CheckSelectionCriteria_CR_two_views(data_selection)
	CheckSelectionCriteria_CR_two_views = false
	For study = LBound(data_selection, 1) To UBound(data_selection, 1)
		For series = LBound(data_selection, 2) To UBound(data_selection, 2)
			For tag = LBound(data_selection, 3) To UBound(data_selection, 3)
				If data_selection(study, series, tag, 0) = "" Then
					Exit For
				End If
				If data_selection(study, series, tag, 0) = View_Position And data_selection(study, series, tag, 1) = "LAT" Then
					CheckSelectionCriteria_CR_two_views = true
				End If
			Next
		Next
	Next

End Function
' With help of this VB-script function you can define the selection criteria for this hanging protocol.
' The selection criteria should specify whether or not this hanging protocol is a valid one.
Function CheckSelectionCriteria_Any(data_selection)
	CheckSelectionCriteria_Any = true		' IMPORTANT: Do not remove this line!

	' TODO: Remove the following statement if you want to specify your selection criteria!
	Exit Function

	' Walk through the data selection:
	For study = LBound(data_selection, 1) To UBound(data_selection, 1)

		For series = LBound(data_selection, 2) To UBound(data_selection, 2)

			For tag = LBound(data_selection, 3) To UBound(data_selection, 3)

				' Retrieve tag information:
				tag_descr = data_selection(study, series, tag, 0)
				tag_value = data_selection(study, series, tag, 1)
				tag_count = data_selection(study, series, tag, 2)

				' Stop search as soon as possible:
				If tag_descr = "" Then
					' Ready with this series, check next series
					Exit For
				End If

				' TODO: specify your selection criteria.

				' Example:
				' Check if Modality tag equals MR
'				If tag_descr = "Modality" Then
'					If tag_value <> "MR" Then
'						CheckSelectionCriteria_Any = false
'						Exit Function
'					End If
'				End If
			Next
		Next
	Next


End Function
