# Writes the dialog templates (.ui) of both language bundles. Run it after changing a layout; its output is checked in.
import os, html
ROOT = os.path.dirname(os.path.abspath(__file__))
T = {
 'en': dict(device='Device', command='Command', iface='Interface', baud='Baud rate', parity='Parity', data='Data bits',
            stop='Stop bits', hs='Handshake', ip='IP address', port='Port', test='Test...', hours='Hours', minutes='Minutes',
            seconds='Seconds', tenths='Tenths', beep='Beep on every reading', unitcheck='Keep only readings with a unit',
            interval='Request interval', devmenu='Device...', name='Name', esc='...', send='Send', received='Received bytes',
            read='Read', write='Write', lines='Header lines', close='Close', ok='OK', cancel='Cancel',
            about_title='About Pondra', about='Pondra 1.0\nBalance and gauge data acquisition\n\u00a9 Nemoria',
            newdev='New device', chgcmd='Change command', ifacetest='Interface test', headers='Header lines',
            progress='Please wait...', textlog='Text log', comport='Port',
            liquid='Density of a liquid', solid='Density of a solid', sinker_air='Weight of the sinker in air (g)',
            sinker_liquid='Weight of the sinker in the liquid (g)', sinker_volume='Sinker volume (cm\u00b3)',
            solid_air='Weight in air (g)', solid_water='Weight in water (g)', water_temp='Water temperature (\u00b0C)',
            density='Density (g/cm\u00b3)', print='Print...',
            transfer='Transfer', finder='Drag the finder tool onto the window that receives the values:',
            target='Target window', run_start='Start', run_stop='Stop', settings='Settings...', iface_page='Interface',
            transfer_page='Transfer', by_key='By trigger key', by_interval='By interval', key='Trigger key',
            beep_transfer='Beep after every transfer', bigview='Show the big value display', measure_page='What is typed',
            value='Value', point='Decimal point', comma='Decimal comma', unit='Unit', time='Time', date='Date',
            t24='13:45:30', t12='01:45:30 PM', d_dot='31.12.2025', d_slash='12/31/2025', macro='Macro %d', record='Record',
            recorder='Record a macro', recorder_hint='Press the keys of the macro. Backspace ends the recording.',
            bigvalue='Value'),
 'cn': dict(device='设备', command='命令', iface='接口', baud='波特率', parity='校验', data='数据位', stop='停止位',
            hs='握手', ip='IP 地址', port='端口', test='测试...', hours='时', minutes='分', seconds='秒', tenths='十分之一秒',
            beep='每次读数时鸣响', unitcheck='只保留带单位的读数', interval='请求间隔', devmenu='设备...', name='名称',
            esc='...', send='发送', received='收到的字节', read='读取', write='写入', lines='表头', close='关闭', ok='确定',
            cancel='取消', about_title='关于 Pondra', about='Pondra 1.0\n天平和测力计数据采集\n\u00a9 Nemoria',
            newdev='新设备', chgcmd='修改命令', ifacetest='接口测试', headers='表头', progress='请稍候...', textlog='文本记录',
            comport='端口', liquid='液体密度', solid='固体密度', sinker_air='沉锤在空气中的重量 (g)',
            sinker_liquid='沉锤在液体中的重量 (g)', sinker_volume='沉锤体积 (cm\u00b3)', solid_air='空气中重量 (g)',
            solid_water='水中重量 (g)', water_temp='水温 (\u00b0C)', density='密度 (g/cm\u00b3)', print='打印...',
            transfer='传送', finder='把查找工具拖到接收数值的窗口上：', target='目标窗口', run_start='开始', run_stop='停止',
            settings='设置...', iface_page='接口', transfer_page='传送', by_key='按触发键', by_interval='按间隔',
            key='触发键', beep_transfer='每次传送后鸣响', bigview='显示大数值窗口', measure_page='键入内容', value='数值',
            point='小数点', comma='小数逗号', unit='单位', time='时间', date='日期', t24='13:45:30', t12='01:45:30 PM',
            d_dot='31.12.2025', d_slash='12/31/2025', macro='宏 %d', record='录制', recorder='录制宏',
            recorder_hint='按下宏的按键。按退格键结束录制。', bigvalue='数值'),
}
BAUD = ['110','300','600','1200','2400','4800','9600','19200']
PAR = {'en': ['None','Odd','Even','Mark','Space'], 'cn': ['无','奇','偶','标记','空格']}
DATA = ['4','5','6','7','8']
STOP = ['1','1.5','2']
HS = {'en': ['None','XON/XOFF','RTS/CTS','Both'], 'cn': ['无','XON/XOFF','RTS/CTS','全部']}
IFACE = ['TCP/IP','COM1','COM2','COM3','COM4']

def prop(name, kind, value):
    return f'<property name="{name}"><{kind}>{html.escape(value)}</{kind}></property>'

def widget(cls, name, extra='', items=None):
    s = f'<widget class="{cls}" name="{name}">{extra}'
    for it in items or []:
        s += f'<item>{prop("text","string",it)}</item>'
    return s + '</widget>'

def label(text, n=[0]):
    n[0] += 1
    return widget('QLabel', f'label_{n[0]}', prop('text', 'string', text))

def tlabel(text, n=[0]):
    # The transfer windows' labels are counted apart, so adding them renames no label of older templates.
    n[0] += 1
    return widget('QLabel', f'transfer_label_{n[0]}', prop('text', 'string', text))

def grid(rows, name='grid'):
    s = f'<layout class="QGridLayout" name="{name}">'
    for r, row in enumerate(rows):
        for c, cell in enumerate(row):
            if cell is None:
                continue
            span = ''
            if isinstance(cell, tuple):
                cell, cs = cell
                span = f' colspan="{cs}"'
            s += f'<item row="{r}" column="{c}"{span}>{cell}</item>'
    return s + '</layout>'

def ui(cls, name, title, body, w=420, h=300):
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<ui version="4.0"><class>{name}</class>'
            f'<widget class="{cls}" name="{name}"><property name="geometry"><rect><x>0</x><y>0</y><width>{w}</width>'
            f'<height>{h}</height></rect></property>{prop("windowTitle","string",title)}{body}</widget></ui>\n')

def combo(name, items):
    return widget('QComboBox', name, items=items)

def edit(name, maxlen=None):
    return widget('QLineEdit', name, prop('maxLength', 'number', str(maxlen)) if maxlen else '')

def button(name, text):
    return widget('QPushButton', name, prop('text', 'string', text))

def check(name, text):
    return widget('QCheckBox', name, prop('text', 'string', text))

def interface_rows(t, lang, label=label):
    return [[label(t['iface']), combo('1008', IFACE), label(t['ip']), edit('1057')],
            [label(t['baud']), combo('1000', BAUD), label(t['port']), edit('1058', 5)],
            [label(t['parity']), combo('1002', PAR[lang]), None, button('1076', t['test'])],
            [label(t['data']), combo('1003', DATA)],
            [label(t['stop']), combo('1001', STOP)],
            [label(t['hs']), combo('1004', HS[lang])]]

def device_rows(t):
    return [[label(t['device']), combo('1010', []), None, button('1063', t['devmenu'])],
            [label(t['command']), edit('1009', 10)]]

def radio(name, text):
    return widget('QRadioButton', name, prop('text', 'string', text))

def pair(name, a, b):
    # Each pair of radio buttons in its own box, so the pairs exclude only each other.
    return widget('QGroupBox', name, prop('flat', 'bool', 'true') +
                  f'<layout class="QHBoxLayout" name="{name}_layout"><item>{a}</item><item>{b}</item></layout>')

def okcancel(t):
    return [(f'<layout class="QHBoxLayout" name="buttons">'
             f'<item>{button("1", t["ok"])}</item><item>{button("2", t["cancel"])}</item></layout>', 4)]

for lang, folder in (('en', 'english'), ('cn', 'chinese')):
    t = T[lang]
    out = os.path.join(ROOT, folder, 'dialogs')
    os.makedirs(out, exist_ok=True)
    files = {}
    files[100] = ui('QDialog', 'dialog100', t['about_title'],
                    grid([[widget('QLabel', '1000', prop('text', 'string', t['about']))], [button('1', t['ok'])]]), 320, 140)
    timer_rows = [[label(t['hours']), edit('1005', 2), label(t['minutes']), edit('1006', 2)],
                  [label(t['seconds']), edit('1007', 2), label(t['tenths']), edit('1013', 1)],
                  [(check('1011', t['beep']), 4)], [(check('1012', t['unitcheck']), 4)]]
    spacer = '<spacer name="stretch"><property name="orientation"><enum>Qt::Vertical</enum></property></spacer>'
    files[130] = ui('QWidget', 'form130', t['interval'],
                    grid(device_rows(t) + interface_rows(t, lang) + timer_rows + [[spacer]]), 460, 420)
    files[101] = ui('QWidget', 'form101', t['textlog'],
                    grid(device_rows(t) + interface_rows(t, lang) +
                         [[(widget('QTextEdit', '1056'), 4)]]), 560, 520)
    files[140] = ui('QDialog', 'dialog140', t['newdev'],
                    grid([[label(t['name']), edit('1010', 50)],
                          [label(t['command']), edit('1066', 32), button('1070', t['esc'])]] + [okcancel(t)]), 380, 130)
    files[141] = ui('QDialog', 'dialog141', t['chgcmd'],
                    grid([[label(t['name']), widget('QLineEdit', '1010', prop('readOnly', 'bool', 'true'))],
                          [label(t['command']), edit('1066', 32), button('1070', t['esc'])]] + [okcancel(t)]), 380, 130)
    files[145] = ui('QDialog', 'dialog145', t['ifacetest'],
                    grid([[button('1052', t['send']), button('2', t['close'])],
                          [(widget('QPlainTextEdit', '1080', prop('readOnly', 'bool', 'true')), 2)]]), 360, 320)
    files[149] = ui('QDialog', 'dialog149', t['headers'],
                    grid([[(widget('QTableWidget', '1049'), 4)],
                          [label(t['comport']), combo('1008', ['COM0', 'COM1', 'COM2', 'COM3', 'COM4']), label(t['baud']), combo('1000', BAUD)],
                          [label(t['data']), combo('1003', DATA), label(t['parity']), combo('1002', PAR[lang])],
                          [label(t['stop']), combo('1001', STOP), label(t['hs']), combo('1004', HS[lang])],
                          [button('1050', t['read']), button('1048', t['write']), None, button('2', t['close'])]]), 420, 380)
    files[103] = ui('QDialog', 'dialog103', t['progress'],
                    grid([[widget('QProgressBar', '1000')]]), 300, 60)
    readonly = prop('readOnly', 'bool', 'true')
    result = widget('QLineEdit', '1035', readonly)
    close_row = [button('1047', t['print']), None, button('2', t['close'])]
    files[138] = ui('QDialog', 'dialog138', t['liquid'],
                    grid([[label(t['sinker_air']), (edit('1033', 12), 2)],
                          [label(t['sinker_liquid']), (edit('1034', 12), 2)],
                          [label(t['sinker_volume']), (combo('1038', ['10', '100']), 2)],
                          [label(t['density']), (result, 2)],
                          close_row]), 420, 200)
    spin = widget('QWidget', '1036', prop('minimumSize', 'size', '') .replace('<size></size>', '<size><width>18</width><height>24</height></size>'))
    files[135] = ui('QDialog', 'dialog135', t['solid'],
                    grid([[label(t['solid_air']), (edit('1033', 12), 2)],
                          [label(t['solid_water']), (edit('1034', 12), 2)],
                          [label(t['water_temp']), widget('QLineEdit', '1037', readonly), spin],
                          [label(t['density']), (result, 2)],
                          close_row]), 420, 200)
    files[106] = ui('QWidget', 'page106', t['iface_page'], grid(interface_rows(t, lang, tlabel) + [[spacer]]), 460, 300)
    keys = [f'F{n}' for n in range(2, 13)]
    files[134] = ui('QWidget', 'page134', t['transfer_page'],
                    grid([[tlabel(t['device']), combo('1010', []), None, button('1063', t['devmenu'])],
                          [tlabel(t['command']), edit('1009', 10)],
                          [(pair('trigger', radio('1013', t['by_key']), radio('1014', t['by_interval'])), 4)],
                          [tlabel(t['key']), combo('1015', keys)],
                          [tlabel(t['hours']), edit('1005', 3), tlabel(t['minutes']), edit('1006', 2)],
                          [tlabel(t['seconds']), edit('1007', 2)],
                          [(check('1011', t['beep_transfer']), 4)], [(check('1071', t['bigview']), 4)], [spacer]]), 460, 320)
    macro_rows = [[check(str(c), t['macro'] % (i + 1)), edit(str(e)), button(str(r), t['record'])]
                  for i, (c, e, r) in enumerate(((1036, 1044, 1045), (1037, 1048, 1049), (1038, 1050, 1051), (1039, 1052, 1053)))]
    files[136] = ui('QWidget', 'page136', t['measure_page'],
                    grid([[check('1040', t['value']), (pair('decimal', radio('1046', t['point']), radio('1047', t['comma'])), 2)],
                          [check('1041', t['unit'])],
                          [check('1042', t['time']), (pair('timeformat', radio('1054', t['t24']), radio('1055', t['t12'])), 2)],
                          [check('1043', t['date']), (pair('dateformat', radio('1056', t['d_dot']), radio('1057', t['d_slash'])), 2)]]
                         + macro_rows + [[spacer]]), 480, 340)
    files[137] = ui('QDialog', 'dialog137', t['recorder'],
                    grid([[(widget('QLabel', 'hint', prop('text', 'string', t['recorder_hint']) + prop('wordWrap', 'bool', 'true')), 2)],
                          [(edit('1060', 80), 2)],
                          [button('1', t['ok']), button('2', t['cancel'])]]), 380, 120)
    files[102] = ui('QDialog', 'dialog102', t['transfer'],
                    grid([[(widget('QLabel', 'finder_hint', prop('text', 'string', t['finder']) + prop('wordWrap', 'bool', 'true')), 3),
                           None, None, widget('QLabel', '1003')],
                          [tlabel(t['target']), widget('QLabel', '1068'), (widget('QLabel', '1067'), 2)],
                          [button('32773', t['run_start']), button('32771', t['run_stop']), button('1020', t['settings']), button('1000', t['close'])]]),
                    440, 150)
    files[146] = ui('QDialog', 'dialog146', t['bigvalue'], '', 520, 160)
    for n, text in files.items():
        with open(os.path.join(out, f'{n}.ui'), 'w', encoding='utf-8') as f:
            f.write(text)
print('ok')
